#pragma once

#include "commands/dispatcher.hpp"
#include "commands/local_servers.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// Which provider serves each slot, and which local servers and command-line tools are at hand.
void add_provider_commands(Dispatcher& dispatcher, AppState& state, LocalServers& local_servers);

}  // namespace tq_desktop
