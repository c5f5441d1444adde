#include "capture/silence_detector.hpp"

#include <cmath>
#include <utility>

namespace tq_native {

float compute_rms(std::span<const float> samples) {
  if (samples.empty()) return 0;
  double squares = 0;
  for (const double sample : samples) squares += sample * sample;
  return static_cast<float>(std::sqrt(squares / static_cast<double>(samples.size())));
}

std::optional<AudioPermissionStatus> SilentZeroTrapDetector::observe(std::span<const float> samples,
                                                                     double sample_rate) {
  if (samples.empty() || !(sample_rate > 0)) return std::nullopt;
  if (compute_rms(samples) < rms_threshold_) {
    accumulated_silent_seconds_ += static_cast<double>(samples.size()) / sample_rate;
    if (has_triggered_trap_ || accumulated_silent_seconds_ < sustained_window_seconds_) return std::nullopt;
    has_triggered_trap_ = true;
    return AudioPermissionStatus::SilentZeroTrap;
  }
  accumulated_silent_seconds_ = 0;
  if (!std::exchange(has_triggered_trap_, false)) return std::nullopt;
  return AudioPermissionStatus::Granted;
}

}  // namespace tq_native
