#include "tq_notetaker/session.hpp"

#include <algorithm>
#include <format>
#include <tuple>

#include "tq_base/unicode.hpp"

namespace tq_notetaker {

using tq_types::DiarizedSegment;
using tq_types::MeetingAudioSource;

NotetakerResult<tq_base::Uuid> NotetakerCoordinator::start_session(std::string_view title, CaptureMode mode,
                                                                   std::optional<std::string> tapped_process_name,
                                                                   const tq_base::Clock& clock) {
  if (session_)
    return fail(NotetakerError::Session, "a notetaker session is already active; finish it before starting another");
  if (tq_base::is_blank(title)) return fail(NotetakerError::Validation, "session title must not be empty");
  if (mode == CaptureMode::MicOnly && tapped_process_name) {
    return fail(NotetakerError::Validation, "MicOnly capture mode must not specify a tapped_process_name");
  }
  remote_speakers_ = {};
  mode_ = mode;
  session_ = {.id = tq_base::Uuid::random(),
              .title = std::string(tq_base::trim(title)),
              .started_at = clock.now(),
              .tapped_process_name = std::move(tapped_process_name)};
  return session_->id;
}

NotetakerResult<DiarizedSegment> NotetakerCoordinator::ingest_text_segment(const SpokenText& spoken) {
  TQ_CHECK(validate_chunk_metadata(spoken));
  if (tq_base::is_blank(spoken.text)) return fail(NotetakerError::Validation, "segment text must not be empty");
  const DiarizedSegment segment{.id = tq_base::Uuid::random(),
                                .speaker = resolve_speaker(spoken),
                                .source = spoken.source,
                                .start_ms = spoken.start_ms,
                                .end_ms = spoken.end_ms,
                                .text = std::string(tq_base::trim(spoken.text)),
                                .confidence = spoken.confidence};
  push_segment_sorted(segment);
  return segment;
}

NotetakerResult<void> NotetakerCoordinator::validate_chunk_metadata(const SpokenText& spoken) const {
  if (!session_) return fail(NotetakerError::Session, "no active notetaker session; call start_session first");
  if (spoken.start_ms > spoken.end_ms) {
    return fail(NotetakerError::Validation,
                std::format("invalid segment timestamps: start_ms ({}) > end_ms ({})", spoken.start_ms, spoken.end_ms));
  }
  if ((mode_ == CaptureMode::MicOnly && spoken.source != MeetingAudioSource::Microphone) ||
      (mode_ == CaptureMode::SystemAudioOnly && spoken.source != MeetingAudioSource::ProcessTap)) {
    return fail(NotetakerError::Session,
                std::format("audio source {} is not allowed in {} capture mode",
                            tq_base::enum_debug_name(spoken.source), tq_base::enum_debug_name(mode_)));
  }
  return {};
}

tq_types::SpeakerLabel NotetakerCoordinator::resolve_speaker(const SpokenText& spoken) {
  if (spoken.source == MeetingAudioSource::Microphone) return SpeakerRole{SpeakerRole::LocalUser{}}.to_speaker_label();
  // Text comes without its sound, so there is no voice to go by.
  if (!spoken.speaker_hint) return remote_speakers_.assign_remote_speaker({});
  tq_types::SpeakerLabel speaker = *spoken.speaker_hint;
  if (spoken.source == MeetingAudioSource::ProcessTap) speaker.is_local_user = false;
  return speaker;
}

void NotetakerCoordinator::push_segment_sorted(const DiarizedSegment& segment) {
  const auto order = [](const DiarizedSegment& one) {
    return std::tuple(one.start_ms, one.end_ms, one.speaker.is_local_user);
  };
  auto& segments = session_->segments;
  segments.insert(std::ranges::upper_bound(segments, order(segment), {}, order), segment);
}

}  // namespace tq_notetaker
