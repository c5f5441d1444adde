#include "dictation/loudness.hpp"

#include <algorithm>
#include <cmath>

#include "tq_types/stt_provider.hpp"

namespace tq_desktop {
namespace {

constexpr std::uint64_t kBlockMs = 20;
constexpr std::uint64_t kShortestWordMs = 80;
/// -70 dBFS.
constexpr float kSoftestVoiceRms = 3.2e-4f;
constexpr double kWordAboveRoomDb = 12;
/// The room is the level that a tenth of the blocks stay under: pauses between words reach it in any take.
constexpr double kRoomShare = 0.1;

std::size_t block_of(std::uint32_t sample_rate) { return std::max<std::size_t>(sample_rate * kBlockMs / 1000, 1); }

/// How many of its blocks are at or above `threshold_rms`, up to `enough`.
std::size_t loud_blocks(std::span<const float> samples, std::uint32_t sample_rate, float threshold_rms,
                        std::size_t enough) {
  const std::size_t block = block_of(sample_rate);
  std::size_t loud = 0;
  for (std::size_t start = 0; start < samples.size() && loud < enough; start += block) {
    const auto part = samples.subspan(start, std::min(block, samples.size() - start));
    double squares = 0;
    for (const double sample : part) squares += sample * sample;
    if (std::sqrt(squares / static_cast<double>(part.size())) >= threshold_rms) ++loud;
  }
  return loud;
}

}  // namespace

bool is_quiet(std::span<const float> samples, std::uint32_t sample_rate, float threshold_rms) {
  return loud_blocks(samples, sample_rate, threshold_rms, 1) == 0;
}

bool holds_a_word(std::span<const float> samples, std::uint32_t sample_rate, float threshold_rms) {
  constexpr std::size_t kEnough = kShortestWordMs / kBlockMs;
  return loud_blocks(samples, sample_rate, threshold_rms, kEnough) == kEnough;
}

void RoomLevel::hear(std::span<const float> samples) {
  const std::size_t block = block_of(tq_types::kSpeechSampleRate);
  for (const double sample : samples) {
    squares_ += std::isfinite(sample) ? sample * sample : 0;
    if (++in_block_ < block) continue;
    const double db = 10 * std::log10(std::max(squares_ / static_cast<double>(block), 1e-12));
    ++blocks_at_db_[static_cast<std::size_t>(std::clamp(db, -100.0, 0.0) + 100)];
    ++blocks_;
    squares_ = 0;
    in_block_ = 0;
  }
}

float RoomLevel::softest_word_rms() const {
  if (blocks_ == 0) return kSpeechRms;
  std::size_t counted = 0;
  std::size_t db = 0;
  while (db + 1 < blocks_at_db_.size() && (counted += blocks_at_db_[db]) < kRoomShare * blocks_) ++db;
  const double room_db = static_cast<double>(db) - 100;
  const auto rms = static_cast<float>(std::pow(10.0, (room_db + kWordAboveRoomDb) / 20));
  return std::clamp(rms, kSoftestVoiceRms, kSpeechRms);
}

}  // namespace tq_desktop
