#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// Making a meeting from a typed transcript, listing meetings, and asking about them.
void add_notetaker_commands(Dispatcher& dispatcher, AppState& state);

}  // namespace tq_desktop
