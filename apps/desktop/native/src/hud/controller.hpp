#pragma once

#include "hud/pill.hpp"
#include "tq_platform/backend.hpp"

namespace tq_native {

/// Keeps the HUD at the bottom of the screen on which the user works. It hides only when told to.
class FloatingHUDController {
 public:
  explicit FloatingHUDController(const tq_platform::Backend& backend) : backend_(backend), content_(*backend.display) {}

  /// Main thread only.
  void update(const HudRenderState& state);

 private:
  tq_platform::Rect at_bottom_center(tq_platform::Rect frame) const;
  std::optional<tq_platform::Screen> choose_screen() const;

  const tq_platform::Backend& backend_;
  HudPillContentView content_;
  std::unique_ptr<tq_platform::Panel> panel_;
};

}  // namespace tq_native
