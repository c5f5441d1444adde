#pragma once

#include "tq_base/files.hpp"
#include "tq_mcp/error.hpp"
#include "tq_mcp/server/handler.hpp"

namespace tq_mcp {

/// A longer line is skipped, and answered with an error, under its id when that is near its start.
inline constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

/// Serves one client, a message to a line, until `input` ends, `end_signal` (if open) becomes readable, or a stream
/// fails. Requests run side by side; at the end those still running are stopped, and returned from soon. No bad
/// message ends the session; ending before the handshake is an error. The process must ignore SIGPIPE.
McpResult<void> serve(const ServerHandler& handler, tq_base::FileDescriptor input, tq_base::FileDescriptor output,
                      tq_base::FileDescriptor end_signal = tq_base::FileDescriptor());

/// `serve` on the standard streams, which it closes, until they end or the process that started this one does.
McpResult<void> serve_stdio(const ServerHandler& handler);

}  // namespace tq_mcp
