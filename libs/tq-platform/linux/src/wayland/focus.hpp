#pragma once

#include <functional>

#include "tq_platform/focus.hpp"
#include "tq_platform/linux/backend.hpp"
#include "wayland/toplevels.hpp"

namespace tq_platform::wayland {

/// The application is what the compositor says is active, where it says so, and the process of the accessible that has
/// the focus, else the X11 window that Xwayland has active; the element, and without `active_window` the window's
/// title, come from the accessibility bus, or from Xwayland for an X11 window without accessibility. Wayland tells no
/// client where other windows are, so there is no window frame. `active_window` tells what the compositor last said of
/// the active window, never waiting; it is empty where the compositor says nothing.
std::unique_ptr<Focus> make_focus(const LinuxTimeLimits& limits,
                                  std::function<std::optional<Toplevel>()> active_window);

}  // namespace tq_platform::wayland
