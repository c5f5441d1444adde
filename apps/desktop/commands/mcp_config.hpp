#pragma once

#include <filesystem>

#include "state/command_error.hpp"

namespace tq_desktop {

/// The JSON document with which an outside assistant starts the `tarnwick-mcp` beside `executable`, read-only.
CommandResult<std::string> local_mcp_config(const std::filesystem::path& executable,
                                            const std::filesystem::path& database);

}  // namespace tq_desktop
