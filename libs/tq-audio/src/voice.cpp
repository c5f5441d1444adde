#include "tq_audio/voice.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

namespace tq_audio {
namespace {

constexpr std::size_t kHop = 320;     // 20 ms
constexpr std::size_t kWindow = 320;  // what each lag is compared over, a multiple of 8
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
    // Sums kept apart, which the processor adds side by side.
    std::array<float, 8> sums{};
    for (std::size_t index = 0; index < kWindow; index += sums.size()) {
      for (std::size_t lane = 0; lane < sums.size(); ++lane) {
        const float step = frame[index + lane] - frame[index + lane + lag];
        sums[lane] += step * step;
      }
    }
    const double difference = std::accumulate(sums.begin(), sums.end(), 0.0);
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
  struct Frame {
    std::size_t start;
    double power;
  };
  std::vector<Frame> frames;
  for (std::size_t start = 0; start + kFrame <= samples.size(); start += kHop) {
    const double power = mean_square(samples.subspan(start, kFrame));
    // A frame that is not finite is no sound: the engines hear it as quiet.
    if (std::isfinite(power) && power >= kFloorRms * kFloorRms) frames.push_back({start, power});
  }
  // The loudest first: a voice is found within a few frames wherever it is in the take, and only a take without one
  // is read whole.
  std::ranges::sort(frames, std::ranges::greater(), &Frame::power);
  std::size_t voiced = 0;
  for (const Frame& frame : frames) {
    if (is_voiced(samples.subspan(frame.start, kFrame)) && ++voiced >= kVoicedFramesOfAVoice) return true;
  }
  std::vector<double> levels_db;
  for (const Frame& frame : frames) levels_db.push_back(10 * std::log10(frame.power));
  return rises_and_falls(levels_db);
}

}  // namespace tq_audio
