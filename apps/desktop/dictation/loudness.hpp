#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// How loud a take is, in blocks of 20 ms.
namespace tq_desktop {

/// -46 dBFS: no word ends so softly, and a quiet room stays below it.
inline constexpr float kSpeechRms = 0.005f;

/// Every block of it is below `threshold_rms`.
bool is_quiet(std::span<const float> samples, std::uint32_t sample_rate, float threshold_rms = kSpeechRms);

/// Sounds above `threshold_rms` long enough for a word: a click or a breath sounds for less.
bool holds_a_word(std::span<const float> samples, std::uint32_t sample_rate, float threshold_rms = kSpeechRms);

/// The level of a take's quiet, from all that it heard. A soft voice or a quiet microphone speaks far below the
/// level at which a room is quiet, and a word is anything that stands well above the room.
class RoomLevel {
 public:
  /// Speech at 16 kHz, in order; a block may span two calls.
  void hear(std::span<const float> samples);

  /// Twelve decibels above the room, between -70 dBFS, below which the voice check hears nothing, and `kSpeechRms`.
  float softest_word_rms() const;

 private:
  /// Whole decibels from -100 to 0, the quietest counting all below.
  std::array<std::size_t, 101> blocks_at_db_{};
  std::size_t blocks_ = 0;
  double squares_ = 0;
  std::size_t in_block_ = 0;
};

}  // namespace tq_desktop
