#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// The outside MCP servers, and the configuration with which an assistant starts our own.
void add_mcp_server_commands(Dispatcher& dispatcher, AppState& state);

}  // namespace tq_desktop
