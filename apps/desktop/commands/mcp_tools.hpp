#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// Calling an outside tool, and approving or denying a call that waits.
void add_mcp_tool_commands(Dispatcher& dispatcher, AppState& state);

}  // namespace tq_desktop
