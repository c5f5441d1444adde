#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tq_base/wipe.hpp"

namespace tq_desktop::meeting {

inline constexpr std::uint64_t kSamplesPerMs = 16;
inline constexpr std::uint64_t kSamplesPerSecond = 1000 * kSamplesPerMs;
inline constexpr std::size_t kFrameSamples = 320;

struct ChunkerSettings {
  /// Below this length only the long silence ends a chunk.
  std::uint64_t min_chunk_ms = 6000;
  std::uint64_t max_chunk_ms = 24000;
  std::uint64_t end_silence_after_min_ms = 460;
  std::uint64_t end_silence_before_min_ms = 1200;
  /// A chunk with less speech is dropped.
  std::uint64_t min_speech_ms = 240;
  /// The silence kept before and after the speech.
  std::uint64_t padding_ms = 200;
  /// How far back the quietest moment is sought when a chunk has to be cut.
  std::uint64_t lookback_ms = 3000;
  float min_speech_threshold = 0.002f;
  float max_speech_threshold = 0.02f;
};

struct SpeechChunk {
  tq_base::WipedVector<float> samples;
  /// How many samples of the track came before.
  std::uint64_t start = 0;
};

struct TrackCounters {
  std::uint64_t received_samples = 0;
  /// The samples that were skipped between pushes.
  std::uint64_t gap_samples = 0;
  std::uint64_t speech_samples = 0;
  std::uint64_t chunks_emitted = 0;
  float peak = 0;
};

/// Cuts one track of 16 kHz audio into pieces that a speech engine can take, at pauses where it can. Audio that leaves
/// it is wiped from its memory.
class ChunkAssembler {
 public:
  explicit ChunkAssembler(const ChunkerSettings& settings = {}) : settings_(settings) {}

  /// A `position` beyond the last sample is a gap, which ends the open chunk.
  std::vector<SpeechChunk> push(std::uint64_t position, std::span<const float> samples);

  /// Gives out what is left, if it holds enough speech.
  std::optional<SpeechChunk> flush();

  const TrackCounters& counters() const { return counters_; }

 private:
  struct Frame {
    float rms;
    bool is_speech;
  };

  void analyse_last_frame();
  std::optional<SpeechChunk> cut_if_due();
  std::optional<SpeechChunk> give_out(std::size_t frame_count, std::size_t sample_count);
  void discard_front(std::size_t frame_count);
  void keep_only(std::size_t sample_count);
  std::size_t silence_run() const;

  ChunkerSettings settings_;
  /// The samples of `frames_`, and of one frame that is not yet whole.
  tq_base::WipedVector<float> buffer_;
  std::vector<Frame> frames_;
  std::uint64_t buffer_start_ = 0;
  std::optional<float> noise_floor_;
  TrackCounters counters_;
};

}  // namespace tq_desktop::meeting
