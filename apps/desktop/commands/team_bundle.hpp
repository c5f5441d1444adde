#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// Exporting and importing all personalization at once.
void add_team_bundle_commands(Dispatcher& dispatcher, AppState& state);

}  // namespace tq_desktop
