#pragma once

#include "tq_base/files.hpp"
#include "tq_mcp/error.hpp"
#include "tq_mcp/server/handler.hpp"

namespace tq_mcp {

/// A longer line is skipped, and answered with an error.
inline constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

/// Serves one client, a message to a line, until `input` ends or a stream fails. Requests run side by side, and those
/// still running at the end are answered. No bad message ends the session; ending before the handshake is an error.
/// The process must ignore SIGPIPE.
McpResult<void> serve(const ServerHandler& handler, tq_base::FileDescriptor input, tq_base::FileDescriptor output);

/// `serve` on the standard streams, which it closes.
McpResult<void> serve_stdio(const ServerHandler& handler);

}  // namespace tq_mcp
