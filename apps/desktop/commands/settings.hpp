#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"
#include "state/shell_services.hpp"

namespace tq_desktop {

/// The hotkey, audio capture, and how Quelvo starts.
void add_settings_commands(Dispatcher& dispatcher, AppState& state, Frontend& frontend, HotkeyService& hotkey,
                           AutostartManager& autostart);

/// The tray's items. Whether or not they succeed, the check mark shows the truth afterwards.
TqResult<void> toggle_start_in_tray(AppState& state, Frontend& frontend);
TqResult<void> toggle_launch_at_login(AppState& state, Frontend& frontend, AutostartManager& autostart);

}  // namespace tq_desktop
