#pragma once

#include "hud/render_state.hpp"
#include "hud/waveform.hpp"
#include "tq_platform/display.hpp"

namespace tq_native {

/// Lays out the pill: a row with the dot, the mode, the meter and the badges; below it the status, then the preview.
class HudPillContentView {
 public:
  explicit HudPillContentView(tq_platform::Display& display) : display_(display) {}

  /// Each call moves the meter one step.
  tq_platform::Scene apply(const HudRenderState& state, double width, double height);

 private:
  void add_top_row(const HudRenderState& state, tq_platform::Rect row, tq_platform::Scene& scene) const;

  tq_platform::Display& display_;
  WaveformBarsView waveform_;
};

}  // namespace tq_native
