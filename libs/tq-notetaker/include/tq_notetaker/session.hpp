#pragma once

#include "tq_base/clock.hpp"
#include "tq_notetaker/error.hpp"
#include "tq_notetaker/speakers.hpp"

namespace tq_notetaker {

enum class CaptureMode { MicOnly, SystemAudioOnly, MicAndSystemDualTrack };
TQ_ENUM_NAMES(CaptureMode, "mic_only", "system_audio_only", "mic_and_system_dual_track")

struct SpokenText {
  tq_types::MeetingAudioSource source{};
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::string_view text;
  /// Who spoke, where that is not plain from the source.
  std::optional<tq_types::SpeakerLabel> speaker_hint;
  std::optional<float> confidence;
};

/// Gathers transcribed pieces into one meeting, in the order in which they were spoken. It has one owner at a time.
class NotetakerCoordinator {
 public:
  NotetakerResult<tq_base::Uuid> start_session(std::string_view title, CaptureMode mode,
                                               std::optional<std::string> tapped_process_name,
                                               const tq_base::Clock& clock = tq_base::system_clock());

  /// A piece that is refused leaves the meeting as it was.
  NotetakerResult<tq_types::DiarizedSegment> ingest_text_segment(const SpokenText& spoken);

  std::optional<tq_types::NotetakerSession> take_session() { return std::exchange(session_, std::nullopt); }

 private:
  NotetakerResult<void> validate_chunk_metadata(const SpokenText& spoken) const;
  tq_types::SpeakerLabel resolve_speaker(const SpokenText& spoken);
  void push_segment_sorted(const tq_types::DiarizedSegment& segment);

  std::optional<tq_types::NotetakerSession> session_;
  CaptureMode mode_{};
  RemoteSpeakers remote_speakers_;
};

}  // namespace tq_notetaker
