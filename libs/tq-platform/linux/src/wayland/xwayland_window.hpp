#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tq_platform::wayland {

/// What Xwayland's window manager tells of the X11 window that has the keyboard's focus.
struct XwaylandWindow {
  std::string window_class;
  std::optional<std::string> title;
  /// 0 when the window does not say.
  std::int32_t process = 0;
};

/// Nothing where there is no Xwayland, or where a Wayland window has the focus, whatever X11 window was active
/// before. Connects for each question, so that an Xwayland that ends or restarts leaves nothing stale behind.
std::optional<XwaylandWindow> active_xwayland_window();

}  // namespace tq_platform::wayland
