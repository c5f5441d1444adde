#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// Indexing a code workspace, and the usage figures.
void add_workspace_commands(Dispatcher& dispatcher, AppState& state);

}  // namespace tq_desktop
