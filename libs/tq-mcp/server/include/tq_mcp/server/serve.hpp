#pragma once

#include "tq_base/files.hpp"
#include "tq_mcp/error.hpp"
#include "tq_mcp/server/handler.hpp"

namespace tq_mcp {

/// A longer line is skipped, and answered with an error, under its id when that is near its start.
inline constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;
/// A message of more values, each member's key counted as one, is refused as it is read, and answered with an error
/// as an overlong one is: its tree would take some 24 times text as dense as `[],`. A request has a few dozen values
/// and a long text is one, so a message of any length passes at 32 bytes a value. One at the bound, of the longest
/// keys that fit, takes some 90 MiB while it is read, and no more than that many values wait to be served.
inline constexpr std::size_t kMaxRequestValues = kMaxRequestBytes / 32;

/// Serves one client, a message to a line, until `input` ends, `end_signal` (if open) becomes readable, or a stream
/// fails. Requests run side by side; at the end those not yet answered are stopped, and returned from soon: a write
/// that is stopped stores nothing. No bad message ends the session; ending before any client was served is an error.
/// The process must ignore SIGPIPE.
McpResult<void> serve(const ServerHandler& handler, tq_base::FileDescriptor input, tq_base::FileDescriptor output,
                      tq_base::FileDescriptor end_signal = tq_base::FileDescriptor());

/// Readable once the process that started this one has ended; not open when that cannot be watched. To be taken first
/// thing: once the parent has gone, the process that adopted this one is taken for it.
tq_base::FileDescriptor watch_parent();

/// `serve` on the standard streams, which it closes, until they end or `parent` (from `watch_parent`) does.
McpResult<void> serve_stdio(const ServerHandler& handler, tq_base::FileDescriptor parent);

}  // namespace tq_mcp
