#include "tq_mcp/server/serve.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <format>

#include "protocol/leading_id.hpp"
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
      session.reject(rpc_code::kInvalidRequest, std::format("message is longer than {} bytes", kMaxRequestBytes),
                     leading_id(line->text).value_or(nullptr));
    } else {
      session.receive(line->text);
    }
  }
}

}  // namespace

FileDescriptor watch_parent() {
  const pid_t parent = ::getppid();
  if (parent <= 1) return FileDescriptor();
  const int watched = static_cast<int>(::syscall(SYS_pidfd_open, parent, 0));
  if (watched >= 0) return FileDescriptor(watched);
  if (errno != ESRCH) return FileDescriptor();
  // Gone already: a pipe whose writer is closed is readable at once.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return FileDescriptor();
  ::close(ends[1]);
  return FileDescriptor(ends[0]);
}

McpResult<void> serve(const ServerHandler& handler, FileDescriptor input, FileDescriptor output,
                      FileDescriptor end_signal) {
  LineReader lines(std::move(input), kMaxRequestBytes, std::move(end_signal));
  ServerSession session(handler, std::move(output));
  try {
    feed(lines, session);
  } catch (const std::exception& exception) {
    session.abandon();
    return fail(McpError::Transport, std::format("MCP stdio server task failed: {}", exception.what()));
  }
  // Nobody waits for what is still running.
  session.abandon();
  if (session.is_initialized()) return {};
  return fail(McpError::Transport,
              std::format("failed to start MCP stdio server: the {} was closed before the handshake",
                          session.can_write() ? "input" : "output"));
}

McpResult<void> serve_stdio(const ServerHandler& handler, FileDescriptor parent) {
  return serve(handler, FileDescriptor(STDIN_FILENO), FileDescriptor(STDOUT_FILENO), std::move(parent));
}

}  // namespace tq_mcp
