#include "capture/resampler.hpp"

#include <cmath>

#include "capture/chunk.hpp"

namespace tq_native {

StreamingResampler16k::StreamingResampler16k(double source_sample_rate)
    : source_sample_rate_(source_sample_rate > 0 ? source_sample_rate : kTargetSampleRate),
      ratio_(source_sample_rate_ / kTargetSampleRate) {}

std::span<const float> StreamingResampler16k::process(std::span<const float> samples) {
  if (std::abs(ratio_ - 1) < 1e-9) return samples;
  output_.clear();
  output_.reserve(static_cast<std::size_t>(static_cast<double>(samples.size()) / ratio_) + 2);
  for (const float sample : samples) {
    if (ratio_ > 1) {
      average_down(sample);
    } else {
      interpolate_up(sample);
    }
  }
  return output_;
}

void StreamingResampler16k::average_down(double sample) {
  const double need = ratio_ - filled_;
  if (need > 1) {
    accumulator_ += sample;
    filled_ += 1;
    return;
  }
  output_.push_back(static_cast<float>((accumulator_ + need * sample) / ratio_));
  const double rest = 1 - need;
  const bool has_rest = rest > 1e-12;
  accumulator_ = has_rest ? rest * sample : 0;
  filled_ = has_rest ? rest : 0;
}

void StreamingResampler16k::interpolate_up(float sample) {
  if (previous_) {
    while (position_ < 1) {
      output_.push_back(*previous_ + (sample - *previous_) * static_cast<float>(position_));
      position_ += ratio_;
    }
    position_ -= 1;
  }
  previous_ = sample;
}

}  // namespace tq_native
