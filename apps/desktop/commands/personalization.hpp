#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// The dictionary, snippets, tone profiles and writing styles.
void add_personalization_commands(Dispatcher& dispatcher, AppState& state);

}  // namespace tq_desktop
