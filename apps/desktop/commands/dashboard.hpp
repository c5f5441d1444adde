#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"
#include "state/shell_services.hpp"

namespace tq_desktop {

/// What the Hub asks for first: the application's health, and the Overview's snapshot.
void add_dashboard_commands(Dispatcher& dispatcher, AppState& state, const AutostartManager& autostart);

}  // namespace tq_desktop
