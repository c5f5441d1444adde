#include "tq_mcp/server/serve.hpp"

#include <unistd.h>

#include <format>

#include "protocol/line_reader.hpp"
#include "protocol/session.hpp"
#include "tq_mcp/jsonrpc.hpp"

namespace tq_mcp {
namespace {

using tq_base::FileDescriptor;

void feed(LineReader& lines, ServerSession& session) {
  while (session.can_write()) {
    const auto line = lines.next();
    if (!line) return;
    if (line->too_long) {
      session.reject(rpc_code::kInvalidRequest, std::format("message is longer than {} bytes", kMaxRequestBytes));
    } else {
      session.receive(line->text);
    }
  }
}

}  // namespace

McpResult<void> serve(const ServerHandler& handler, FileDescriptor input, FileDescriptor output) {
  LineReader lines(std::move(input), kMaxRequestBytes);
  ServerSession session(handler, std::move(output));
  try {
    feed(lines, session);
  } catch (const std::exception& exception) {
    return fail(McpError::Transport, std::format("MCP stdio server task failed: {}", exception.what()));
  }
  if (session.is_initialized()) return {};
  return fail(McpError::Transport,
              std::format("failed to start MCP stdio server: the {} was closed before the handshake",
                          session.can_write() ? "input" : "output"));
}

McpResult<void> serve_stdio(const ServerHandler& handler) {
  return serve(handler, FileDescriptor(STDIN_FILENO), FileDescriptor(STDOUT_FILENO));
}

}  // namespace tq_mcp
