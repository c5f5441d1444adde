#include "commands/meeting_recording.hpp"

#include <format>

#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

using meeting::MeetingRecorder;
using meeting::NotetakerRecordingStatus;

constexpr std::size_t kMaxTitleChars = 200;

struct StartNotetakerRecordingInput {
  std::string title;
  meeting::CaptureMode capture_mode{};
  std::optional<std::string> tapped_process_name;

  TQ_JSON_RECORD(StartNotetakerRecordingInput, title, capture_mode, tapped_process_name)
};

CommandResult<NotetakerRecordingStatus> start_notetaker_recording_impl(AppState& state, MeetingRecorder& recorder,
                                                                       LiveDictation& dictation,
                                                                       const StartNotetakerRecordingInput& input) {
  const std::string title(tq_base::first_chars(tq_base::trim(input.title), kMaxTitleChars));
  if (title.empty()) return refuse("Give the meeting a title before recording.");
  if (!tq_base::is_blank(input.tapped_process_name.value_or("")))
    return refuse(state.bridge->phrases().meeting_single_app_unsupported);

  MeetingRecorder::Answer<void> claimed;
  if (!dictation.unless_recording([&] { claimed = recorder.begin_start(); }))
    return refuse("Finish or cancel the current dictation before recording a meeting.");
  if (!claimed) return refuse(claimed.error());

  auto status = recorder.finish_start(title, input.capture_mode);
  if (!status) return refuse(status.error());
  state.record_audit_or_log(tq_types::AuditAction::ContextEvaluated, "notetaker",
                            std::format("meeting recording started mode={}", tq_base::enum_name(input.capture_mode)));
  return std::move(*status);
}

MeetingRecorder::Answer<tq_types::NotetakerSession> stop_notetaker_recording_impl(MeetingRecorder& recorder) {
  return recorder.stop();
}

MeetingRecorder::Answer<void> cancel_notetaker_recording_impl(MeetingRecorder& recorder) { return recorder.cancel(); }

NotetakerRecordingStatus get_notetaker_recording_status_impl(MeetingRecorder& recorder) { return recorder.status(); }

}  // namespace

void add_meeting_recording_commands(Dispatcher& dispatcher, AppState& state, MeetingRecorder& recorder,
                                    LiveDictation& dictation) {
  dispatcher.with(state, recorder, dictation).add("start_notetaker_recording", start_notetaker_recording_impl, "input");
  dispatcher.with(recorder)
      .add("stop_notetaker_recording", stop_notetaker_recording_impl)
      .add("cancel_notetaker_recording", cancel_notetaker_recording_impl)
      .add("get_notetaker_recording_status", get_notetaker_recording_status_impl);
}

}  // namespace tq_desktop
