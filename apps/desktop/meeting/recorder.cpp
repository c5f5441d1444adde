#include "meeting/recorder.hpp"

#include <format>

#include "meeting/store.hpp"
#include "tq_base/log.hpp"

namespace tq_desktop::meeting {
namespace {

constexpr std::string_view kNotRecording = "No meeting recording is in progress.";
constexpr std::string_view kStillShuttingDown = "The meeting recording is still shutting down. Try again in a moment.";

std::unexpected<std::string> refused(std::string_view why) { return std::unexpected(std::string(why)); }

std::string with_milliseconds(const tq_base::Timestamp& moment) {
  return std::format("{:%FT%T}Z",
                     std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(moment.epoch_ms())));
}

void log_crash(const std::exception& exception) {
  tq_base::log::error("tq_desktop::meeting", "the recorder crashed", {{"error", exception.what()}});
}

}  // namespace

MeetingRecorder::Answer<void> MeetingRecorder::begin_start() {
  const auto core = core_.lock();
  switch (core->phase) {
    case RecorderPhase::Starting: return refused("A meeting recording is already starting.");
    case RecorderPhase::Recording: return refused("A meeting recording is already in progress.");
    case RecorderPhase::Processing:
      return refused("The previous meeting is still being processed. Wait for it to finish or cancel it.");
    case RecorderPhase::Idle: break;
  }
  if (core->is_shut_down) return refused(kCancelled);
  *core = {.phase = RecorderPhase::Starting};
  return {};
}

MeetingRecorder::Answer<NotetakerRecordingStatus> MeetingRecorder::finish_start(std::string title, CaptureMode mode) {
  Answer<NotetakerRecordingStatus> launched = refused(kStoppedUnexpectedly);
  try {
    auto backends =
        prepare_native_backends(state_, mode, recognizer_calls_, [this] { return core_.lock()->start_cancelled; });
    launched = backends.and_then([&](MeetingBackends& ready) { return launch(std::move(title), mode, ready); });
  } catch (const std::exception& exception) {
    log_crash(exception);
  }
  // Only now is the capture of a refused launch released, so that the next start finds the device free.
  if (!launched) {
    core_.lock()->phase = RecorderPhase::Idle;
    changed_.notify_all();
  }
  return launched;
}

MeetingRecorder::Answer<NotetakerRecordingStatus> MeetingRecorder::launch(std::string title, CaptureMode mode,
                                                                          MeetingBackends& backends) {
  const auto core = core_.lock();
  if (core->start_cancelled) return refused(kCancelled);
  const auto session = std::make_shared<SessionHandle>();
  sessions_.post([this, session, title, mode, backends = std::move(backends)] mutable {
    watch(*session, std::move(title), mode, std::move(backends));
  });
  core->phase = RecorderPhase::Recording;
  core->active = {std::move(title), mode, state_.clock.now(), state_.clock.instant()};
  core->session = session;
  return status_of(*core);
}

void MeetingRecorder::watch(SessionHandle& session, std::string title, CaptureMode mode, MeetingBackends backends) {
  const SessionJob job{.title = std::move(title),
                       .mode = mode,
                       .settings = settings_,
                       .control = session.control,
                       .set_warning = [this](std::string text) { core_.lock()->warning = std::move(text); },
                       .enter_processing = [this] { enter_processing(*core_.lock()); }};
  try {
    settle(session, run_session(state_, std::move(backends), job));
  } catch (const std::exception& exception) {
    log_crash(exception);
    conclude(*core_.lock(), session, SessionOutcome::failed(kStoppedUnexpectedly));
  }
}

void MeetingRecorder::settle(SessionHandle& session, SessionOutcome outcome) {
  // A cancel is asked for under the lock, so it either comes before this or finds the recorder idle.
  if (const auto core = core_.lock(); !session.control.has_reached(Control::Cancel))
    return conclude(*core, session, std::move(outcome));

  TqResult<void> removal;
  if (outcome.result) {
    if (outcome.transcript_stored) {
      removal = remove_saved(state_, outcome.result->id);
    } else {
      forget_in_memory(state_, outcome.result->id);
    }
  }
  const auto core = core_.lock();
  session.removal = std::move(removal);
  conclude(*core, session, {refused(kCancelled)});
  core->session = nullptr;
}

void MeetingRecorder::conclude(Core& core, SessionHandle& session, SessionOutcome outcome) {
  session.result = std::move(outcome.result);
  session.finished = true;
  core.phase = RecorderPhase::Idle;
  core.active = std::nullopt;
  core.warning = std::nullopt;
  core.final_notice = session.collected ? std::nullopt : std::move(outcome.notice);
  changed_.notify_all();
}

MeetingRecorder::Answer<tq_types::NotetakerSession> MeetingRecorder::stop() {
  auto core = core_.lock();
  if (core->phase == RecorderPhase::Starting) return refused("The meeting recording is still starting.");
  const auto session = core->session;
  if (!session) return refused(kNotRecording);
  if (!session->finished) {
    session->collected = true;
    session->control.request(Control::Stop);
    enter_processing(*core);
    changed_.wait(core, [&] { return session->finished; });
  }
  if (core->session == session) {
    core->session = nullptr;
    core->final_notice = std::nullopt;
  }
  return std::exchange(session->result, std::nullopt).value_or(refused(kNotRecording));
}

MeetingRecorder::Answer<void> MeetingRecorder::cancel() {
  auto core = core_.lock();
  if (core->phase == RecorderPhase::Idle) {
    core->session = nullptr;
    core->final_notice = std::nullopt;
    return {};
  }
  if (core->phase == RecorderPhase::Starting) {
    core->start_cancelled = true;
    // A new start clears the flag.
    const auto gave_up = [&] { return core->phase != RecorderPhase::Starting || !core->start_cancelled; };
    if (!changed_.wait_for(core, settings_.cancel_patience, gave_up)) return refused(kStillShuttingDown);
    return {};
  }

  const auto session = core->session;
  session->control.request(Control::Cancel);
  if (!changed_.wait_for(core, settings_.cancel_patience, [&] { return session->finished; }))
    return refused(kStillShuttingDown);
  if (session->removal) return {};
  return refused(std::format("The meeting was cancelled, but its stored transcript could not be deleted: {}",
                             session->removal.error().to_string()));
}

void MeetingRecorder::shutdown(std::chrono::milliseconds limit) {
  const auto called = std::chrono::steady_clock::now();
  auto core = core_.lock();
  core->is_shut_down = true;
  core->start_cancelled = true;
  if (!core->active) return;

  const auto session = core->session;
  const auto finished = [&] { return session->finished; };
  session->control.request(Control::StopWithoutSummary);
  enter_processing(*core);
  if (changed_.wait_until(core, called + std::min(limit, settings_.quit_patience), finished)) return;
  session->control.request(Control::StopTranscribing);
  changed_.wait_until(core, called + limit, finished);
}

void MeetingRecorder::enter_processing(Core& core) const {
  core.phase = RecorderPhase::Processing;
  ActiveRecording& active = *core.active;
  if (!active.frozen_elapsed_ms) active.frozen_elapsed_ms = state_.clock.elapsed_ms_since(active.started);
}

NotetakerRecordingStatus MeetingRecorder::status_of(const Core& core) const {
  if (!core.active) return {.error = core.final_notice};
  const ActiveRecording& active = *core.active;
  return {.recording = core.phase == RecorderPhase::Recording,
          .processing = core.phase == RecorderPhase::Processing,
          .started_at = with_milliseconds(active.started_at),
          .elapsed_ms = active.frozen_elapsed_ms.value_or(state_.clock.elapsed_ms_since(active.started)),
          .title = active.title,
          .capture_mode = active.capture_mode,
          .error = core.warning};
}

}  // namespace tq_desktop::meeting
