#pragma once

#include <functional>

#include "tq_platform/linux/backend.hpp"

namespace tq_desktop_rig {

/// Installs the Linux back end, and runs `body` on a worker while this thread runs the main loop, as in the
/// application. Once in a process, after the desktop has been made.
void with_linux_backend(const std::function<void()>& body, const tq_platform::LinuxTimeLimits& limits = {},
                        std::string_view app_id = {});

/// Limits that a crowded test machine never reaches.
tq_platform::LinuxTimeLimits patient_limits();

}  // namespace tq_desktop_rig
