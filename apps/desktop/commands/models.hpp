#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// Listing, downloading, activating and deleting local models.
void add_model_commands(Dispatcher& dispatcher, AppState& state);

}  // namespace tq_desktop
