#pragma once

#include <optional>
#include <span>

#include "tq_base/wipe.hpp"

namespace tq_native {

/// Mono audio of any rate to 16 kHz. Where the stream is cut into blocks makes no difference.
class StreamingResampler16k {
 public:
  /// A rate that isn't positive counts as 16 kHz.
  explicit StreamingResampler16k(double source_sample_rate);

  double source_sample_rate() const { return source_sample_rate_; }
  /// The result lasts until the next call, and no longer than `samples`.
  std::span<const float> process(std::span<const float> samples);

 private:
  void average_down(double sample);
  void interpolate_up(float sample);

  double source_sample_rate_;
  double ratio_;
  /// The weighted sum of the input for the next output, and how much input that is.
  double accumulator_ = 0;
  double filled_ = 0;
  /// The last input, and how far behind it the next output lies.
  std::optional<float> previous_;
  double position_ = 0;
  tq_base::WipedVector<float> output_;
};

}  // namespace tq_native
