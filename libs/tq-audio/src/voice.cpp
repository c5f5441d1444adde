#include "tq_audio/voice.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tq_audio {
namespace {

constexpr std::size_t kHop = 320;     // 20 ms
constexpr std::size_t kWindow = 320;  // what each lag is compared over
/// Lags of a pitch between 400 Hz and 60 Hz, which holds children's voices and the deepest men's.
constexpr std::size_t kShortestPeriod = 40, kLongestPeriod = 267;
/// -70 dBFS: below any voice, even a far one.
constexpr double kFloorRms = 3.2e-4;
/// How closely a stretch repeats itself after one period to be a voice. Real vowels reach 0.2 and below, and white or
/// pink noise stays above 0.4.
constexpr double kVoicedDifference = 0.3;
/// 40 ms of voicing, less than the vowel of the shortest word.
constexpr std::size_t kVoicedFramesOfAVoice = 2;
/// Syllables rise and fall by more than this; steady noise by a few dB at most.
constexpr double kWhisperedRiseDb = 15;

double mean_square(std::span<const float> samples) {
  double sum = 0;
  for (const float sample : samples) sum += double{sample} * sample;
  return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
}

/// Whether the frame repeats itself after a period of a voice's pitch: its difference from itself one lag on, against
/// the mean difference at the shorter lags, as pitch detectors measure it.
bool is_voiced(std::span<const float> frame) {
  double running_sum = 0;
  for (std::size_t lag = 1; lag <= kLongestPeriod; ++lag) {
    double difference = 0;
    for (std::size_t index = 0; index < kWindow; ++index) {
      const double step = double{frame[index]} - frame[index + lag];
      difference += step * step;
    }
    running_sum += difference;
    if (lag >= kShortestPeriod && running_sum > 0 &&
        difference * static_cast<double>(lag) < kVoicedDifference * running_sum) {
      return true;
    }
  }
  return false;
}

double percentile(std::vector<double> values, double share) {
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
  std::ranges::nth_element(values, at);
  return *at;
}

/// Whispers have no pitch, but their syllables rise well above the pauses between them.
bool rises_and_falls(const std::vector<double>& levels_db) {
  if (levels_db.size() < 2 * kVoicedFramesOfAVoice) return false;
  return percentile(levels_db, 0.9) - percentile(levels_db, 0.1) >= kWhisperedRiseDb;
}

}  // namespace

bool holds_voice(std::span<const float> samples) {
  constexpr std::size_t kFrame = kWindow + kLongestPeriod;
  std::vector<double> levels_db;
  std::size_t voiced = 0;
  for (std::size_t start = 0; start + kFrame <= samples.size(); start += kHop) {
    const auto frame = samples.subspan(start, kFrame);
    const double power = mean_square(frame);
    // A frame that is not finite is no sound: the engines hear it as quiet.
    if (!std::isfinite(power) || power < kFloorRms * kFloorRms) continue;
    levels_db.push_back(10 * std::log10(power));
    // Most takes are spoken aloud, and are known for a voice within their first word.
    if (is_voiced(frame) && ++voiced >= kVoicedFramesOfAVoice) return true;
  }
  return rises_and_falls(levels_db);
}

}  // namespace tq_audio
