#pragma once

#include "tq_desktop_rig/compositor.hpp"

/// Where the HUD sits on a `Compositor`'s one output: centred, a little above the bottom.
namespace tq_desktop_rig::hud_place {

constexpr int width = 460, height = 68, height_with_preview = 104, bottom_margin = 36, corner = 20;

inline WindowFrame frame(int height) {
  return {(Compositor::width - width) / 2, Compositor::height - bottom_margin - height, width, height};
}

/// Within its rounded corners, which show what is behind.
inline WindowFrame inside(WindowFrame frame) {
  return {frame.x + corner, frame.y + corner, frame.width - 2 * corner, frame.height - 2 * corner};
}

/// The rows that a preview adds to the top of the HUD.
inline WindowFrame preview_rows() {
  const WindowFrame tall = frame(height_with_preview), short_one = frame(height);
  return {tall.x + corner, tall.y + corner, tall.width - 2 * corner, short_one.y - tall.y - corner};
}

}  // namespace tq_desktop_rig::hud_place
