#include "meeting/session_run.hpp"

#include <thread>

#include "tq_base/log.hpp"

namespace tq_desktop::meeting {

SessionOutcome run_session(AppState& state, MeetingBackends backends, const SessionJob& job) {
  tq_notetaker::NotetakerCoordinator coordinator;
  if (const auto opened = coordinator.start_session(job.title, job.mode, std::nullopt, state.clock); !opened)
    return SessionOutcome::failed(opened.error().to_string());

  ChunkQueue queue(std::max<std::size_t>(job.settings.queue_capacity, 2));
  WorkerOutput transcribed;
  std::jthread worker([&](const std::stop_token& unwinding) {
    const std::stop_callback close_queue(unwinding, [&] { queue.close(); });
    try {
      transcribed =
          transcribe_chunks(std::move(coordinator), *backends.transcriber, queue,
                            job.settings.max_consecutive_stt_failures, job.control.when(Control::StopTranscribing));
    } catch (const std::exception& exception) {
      tq_base::log::error("tq_desktop::meeting", "transcription crashed", {{"error", exception.what()}});
      queue.close();
    }
  });

  CaptureReport capture = pump_capture(std::move(backends.capture),
                                       {job.mode, job.settings, job.control, state.clock, queue, job.set_warning});
  queue.close();
  if (!job.control.has_reached(Control::Cancel)) job.enter_processing();
  worker.join();
  if (job.control.has_reached(Control::Cancel)) return SessionOutcome::failed(kCancelled);
  if (!transcribed.session) return SessionOutcome::failed(kStoppedUnexpectedly);

  const std::uint64_t failed_chunks = transcribed.failed_chunks + capture.abandoned_chunks;
  return post_process(state,
                      {std::move(*transcribed.session), job.mode, std::move(capture), transcribed.stop_reason,
                       failed_chunks, backends.transcriber->stand_in_notice()},
                      job.settings, job.control);
}

}  // namespace tq_desktop::meeting
