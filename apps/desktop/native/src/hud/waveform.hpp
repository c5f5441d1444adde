#pragma once

#include <span>
#include <vector>

#include "tq_platform/scene.hpp"

namespace tq_native {

/// The level meter: its bars rise fast and fall slowly.
class WaveformBarsView {
 public:
  void update(std::span<const float> levels, tq_platform::Color accent, bool is_recording, bool reduce_motion);
  void draw(tq_platform::Rect bounds, tq_platform::Scene& scene) const;

  /// Each bar's share of the full height.
  const std::vector<float>& levels() const { return levels_; }

 private:
  std::vector<float> levels_;
  tq_platform::Color accent_;
  bool is_recording_ = false;
};

}  // namespace tq_native
