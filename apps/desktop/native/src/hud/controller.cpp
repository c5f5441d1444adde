#include "hud/controller.hpp"

#include <algorithm>

#include "tq_platform/focus.hpp"

namespace tq_native {
namespace {

using tq_platform::Point;
using tq_platform::Rect;
using tq_platform::Screen;

constexpr double kMinWidth = 360;
constexpr double kMaxWidth = 460;
constexpr double kHeight = 68;
constexpr double kHeightWithPreview = 104;
constexpr double kBottomMargin = 36;

std::optional<Screen> screen_for_point(const std::vector<Screen>& screens, std::optional<Point> point) {
  for (const Screen& screen : screens) {
    if (point && screen.frame.contains(*point)) return screen;
  }
  return std::nullopt;
}

/// The bottom edge stays where it is.
Rect with_height(Rect frame, double height) { return {frame.x, frame.bottom() - height, frame.width, height}; }

}  // namespace

void FloatingHUDController::update(const HudRenderState& state) {
  if (!panel_) panel_ = backend_.display->create_panel(at_bottom_center({0, 0, kMaxWidth, kHeight}));
  Rect frame = with_height(panel_->frame(), state.streaming_preview.empty() ? kHeight : kHeightWithPreview);
  if (state.visible) frame = at_bottom_center(frame);
  if (frame != panel_->frame()) panel_->set_frame(frame);
  panel_->set_scene(content_.apply(state, frame.width, frame.height));
  panel_->set_visible(state.visible);
}

Rect FloatingHUDController::at_bottom_center(Rect frame) const {
  const auto screen = choose_screen();
  if (!screen) return frame;
  const Rect& area = screen->visible_frame;
  const double width = std::clamp(frame.width, kMinWidth, kMaxWidth);
  return {area.center().x - width / 2, area.bottom() - kBottomMargin - frame.height, width, frame.height};
}

std::optional<Screen> FloatingHUDController::choose_screen() const {
  const auto screens = backend_.display->screens();
  if (screens.empty()) return std::nullopt;
  const auto window_center = backend_.focus->focused_window_frame().transform(&Rect::center);
  if (const auto screen = screen_for_point(screens, window_center)) return screen;
  if (const auto screen = screen_for_point(screens, backend_.display->pointer_position())) return screen;
  const auto main = std::ranges::find_if(screens, &Screen::is_main);
  return main == screens.end() ? screens.front() : *main;
}

}  // namespace tq_native
