#pragma once

#include "tq_platform/keyboard.hpp"
#include "tq_platform/linux/backend.hpp"
#include "tq_platform/main_loop.hpp"

namespace tq_platform::x11 {

/// Whether there is an X server that lets us hear and press keys.
bool can_reach_keyboard();

/// Main thread only. `before_paste` is called just before the paste keys go down.
std::shared_ptr<Keyboard> make_keyboard(std::shared_ptr<MainLoop> main_loop, const LinuxTimeLimits& limits,
                                        std::function<void()> before_paste);

}  // namespace tq_platform::x11
