#pragma once

#include <functional>

#include "tq_platform/focus.hpp"
#include "tq_platform/linux/backend.hpp"

namespace tq_platform::x11 {

/// The application and its window come from the X server, the focused element from the accessibility bus. `scale` gives
/// the device pixels to a logical one.
std::unique_ptr<Focus> make_focus(const LinuxTimeLimits& limits, std::function<int()> scale);

}  // namespace tq_platform::x11
