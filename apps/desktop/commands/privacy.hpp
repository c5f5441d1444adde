#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"
#include "state/shell_services.hpp"

namespace tq_desktop {

/// The privacy policy and the audit log.
void add_privacy_commands(Dispatcher& dispatcher, AppState& state, Frontend& frontend);

/// The tray's item. Whether or not it succeeds, the check mark shows the truth afterwards.
TqResult<void> toggle_hollin_mode(AppState& state, Frontend& frontend);

}  // namespace tq_desktop
