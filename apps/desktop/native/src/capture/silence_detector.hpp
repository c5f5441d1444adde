#pragma once

#include "capture/chunk.hpp"

namespace tq_native {

float compute_rms(std::span<const float> samples);

/// Notices a track that delivers only digital silence, as a muted or refused source does.
class SilentZeroTrapDetector {
 public:
  explicit SilentZeroTrapDetector(float rms_threshold = 1e-6f, double sustained_window_seconds = 1.5)
      : rms_threshold_(rms_threshold), sustained_window_seconds_(sustained_window_seconds) {}

  /// `SilentZeroTrap` once for each long enough silence, and `Granted` once when the signal is back.
  std::optional<AudioPermissionStatus> observe(std::span<const float> samples, double sample_rate);

 private:
  float rms_threshold_;
  double sustained_window_seconds_;
  double accumulated_silent_seconds_ = 0;
  bool has_triggered_trap_ = false;
};

}  // namespace tq_native
