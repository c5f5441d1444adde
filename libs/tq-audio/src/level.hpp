#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace tq_audio {

/// Below this RMS there is no sound at all, not even a microphone's own noise.
inline constexpr float kDigitalSilence = 1e-6f;

inline float finite_or_zero(float sample) { return std::isfinite(sample) ? sample : 0.0f; }

/// The loudness of the finite samples that it was shown; 0 when there were none.
class Level {
 public:
  Level() = default;
  explicit Level(std::span<const float> samples) { add(samples); }

  void add(std::span<const float> samples) {
    for (const float sample : samples) {
      if (!std::isfinite(sample)) continue;
      sum_of_squares_ += double{sample} * sample;
      peak_ = std::max(peak_, std::abs(sample));
      ++count_;
    }
  }

  float rms() const {
    return count_ == 0 ? 0.0f : static_cast<float>(std::sqrt(sum_of_squares_ / static_cast<double>(count_)));
  }
  float peak() const { return peak_; }

 private:
  double sum_of_squares_ = 0;
  float peak_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tq_audio
