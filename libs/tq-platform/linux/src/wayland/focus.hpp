#pragma once

#include "tq_platform/focus.hpp"
#include "tq_platform/linux/backend.hpp"
#include "wayland/toplevels.hpp"

namespace tq_platform::wayland {

/// The application is what the compositor says is active, where it says so, and the process of the accessible that has
/// the focus; the element, and without `toplevels` the window's title, come from the accessibility bus. Wayland tells
/// no client where other windows are, so there is no window frame.
std::unique_ptr<Focus> make_focus(const LinuxTimeLimits& limits, std::shared_ptr<Toplevels> toplevels);

}  // namespace tq_platform::wayland
