#include "meeting/transcription_worker.hpp"

#include <format>

#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/sound_tags.hpp"
#include "tq_types/error_for_log.hpp"

namespace tq_desktop::meeting {
namespace {

constexpr std::string_view kLog = "tq_desktop::meeting";
constexpr std::size_t kMaxQuotedChars = 240;

tq_types::SpeakerLabel system_audio_speaker() { return {"system_audio", "System Audio", /*is_local_user=*/false}; }

/// False when the coordinator refuses the segment.
bool add_segment(tq_notetaker::NotetakerCoordinator& coordinator, const QueuedChunk& queued,
                 const MeetingChunkTranscript& heard) {
  const std::string text = tq_stt::without_sound_tags(heard.text);
  if (text.empty()) return true;
  tq_notetaker::SpokenText spoken{.source = tq_types::MeetingAudioSource::Microphone,
                                  .start_ms = queued.chunk.start / kSamplesPerMs,
                                  .end_ms = (queued.chunk.start + queued.chunk.samples.size()) / kSamplesPerMs,
                                  .text = text};
  if (queued.track == tq_os_bridge::MeetingTrack::SystemAudio) {
    spoken.source = tq_types::MeetingAudioSource::ProcessTap;
    spoken.speaker_hint = system_audio_speaker();
  }
  if (heard.confidence > 0.0f && heard.confidence <= 1.0f) spoken.confidence = heard.confidence;
  const auto added = coordinator.ingest_text_segment(spoken);
  if (!added) tq_base::log::warn(kLog, "meeting segment was rejected", {{"error", added.error().to_string()}});
  return added.has_value();
}

bool is_permanent(const TqError& error) {
  return error.kind == TqError::AirGappedViolation || error.kind == TqError::ProviderConfig;
}

}  // namespace

WorkerOutput transcribe_chunks(tq_notetaker::NotetakerCoordinator coordinator, MeetingTranscriber& transcriber,
                               ChunkQueue& queue, std::uint32_t max_consecutive_failures, const std::stop_token& stop) {
  WorkerOutput output;
  std::uint32_t consecutive_failures = 0;
  while (!output.stop_reason && !stop.stop_requested()) {
    const auto queued = queue.receive(stop);
    if (!queued) break;
    const auto heard = transcriber.transcribe(queued->chunk.samples, stop);
    if (heard) {
      consecutive_failures = 0;
      if (!add_segment(coordinator, *queued, *heard)) ++output.failed_chunks;
      continue;
    }
    ++output.failed_chunks;
    if (stop.stop_requested()) break;
    tq_base::log::warn(kLog, "meeting chunk transcription failed", {{"error", tq_types::error_for_log(heard.error())}});
    if (is_permanent(heard.error()) || ++consecutive_failures >= max_consecutive_failures)
      output.stop_reason = heard.error();
  }

  queue.close();
  while (queue.try_receive()) {
    if (!output.stop_reason) ++output.failed_chunks;
  }
  output.session = coordinator.take_session();
  return output;
}

std::string stt_failure_message(const TqError& error, std::string_view recognizer_name) {
  if (error.kind == TqError::AirGappedViolation)
    return "Hollin Mode is on, so audio could not be sent to the selected speech-to-text provider.";
  const bool is_for_the_user = error.kind == TqError::ProviderConfig || error.kind == TqError::OsBridge ||
                               error.kind == TqError::Validation ||
                               (error.kind == TqError::Transcription && error.message.starts_with(recognizer_name));
  if (!is_for_the_user) return "Transcription stopped working after repeated errors.";
  return std::format("Transcription stopped working: {}", tq_base::first_chars(error.message, kMaxQuotedChars));
}

}  // namespace tq_desktop::meeting
