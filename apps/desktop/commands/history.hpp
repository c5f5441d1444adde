#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// Listing, re-processing, deleting and purging stored dictations.
void add_history_commands(Dispatcher& dispatcher, AppState& state);

}  // namespace tq_desktop
