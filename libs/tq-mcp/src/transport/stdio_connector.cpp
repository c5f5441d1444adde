#include "transport/stdio_connector.hpp"

#include <format>
#include <ranges>

#include "transport/messages.hpp"

namespace tq_mcp {
namespace {

using namespace std::chrono_literals;
using tq_base::Json;
using tq_base::WaitLimit;

std::chrono::nanoseconds budget_for(std::chrono::nanoseconds timeout, const WaitLimit& limit) {
  return std::min(timeout, limit.deadline - std::chrono::steady_clock::now());
}

/// Ends a session that failed, and adds the server's last words to the error.
std::unexpected<McpError> shut_down_after(McpError error, std::unique_ptr<StdioSession> session,
                                          std::string timeout_text) {
  if (error.kind == McpError::Timeout) error.message = std::move(timeout_text);
  const std::string tail = session->shutdown();
  if (!tail.empty() && error.kind != McpError::Server) error.message += "; server stderr: " + tail;
  return std::unexpected(std::move(error));
}

}  // namespace

McpResult<std::shared_ptr<McpClientConnector>> StdioMcpConnector::create(const StdioTransport& transport,
                                                                         McpTimeouts timeouts) {
  TQ_CHECK(validate_stdio_command(transport.command));
  return std::shared_ptr<McpClientConnector>(new StdioMcpConnector(transport, timeouts));
}

StdioMcpConnector::StdioMcpConnector(const StdioTransport& transport, McpTimeouts timeouts)
    : JsonRpcConnector(std::format("'{}'", transport.command),
                       Redactor({std::from_range, transport.env | std::views::values}), timeouts),
      command_{.program = transport.command,
               .arguments = transport.args,
               .environment = {transport.env.begin(), transport.env.end()},
               .users_program = true} {}

McpResult<Json> StdioMcpConnector::exchange(const RpcCall& call) {
  const auto lease = session_.lock(call.limit);
  if (!lease) return not_sent_error(call.method);
  std::unique_ptr<StdioSession>& session = *lease;
  if (session && !session->is_usable()) std::exchange(session, nullptr)->shutdown();
  if (!session) {
    TQ_TRY(session, open_session(call.limit));
  }

  const auto budget = budget_for(call.timeout, call.limit);
  if (budget <= 0s) return not_sent_error(call.method);
  auto result = session->request(call.method, call.params, WaitLimit::within(budget, call.limit.stop));
  // The reply to an abandoned request does no harm: the next one skips it by its id.
  if (result || result.error().kind == McpError::Server || call.limit.stop.stop_requested()) return result;
  return shut_down_after(
      std::move(result).error(), std::move(session),
      std::format("MCP server {} did not answer '{}' within {}", display_text(), call.method, format_duration(budget)));
}

McpResult<std::unique_ptr<StdioSession>> StdioMcpConnector::open_session(const WaitLimit& limit) const {
  const auto budget = budget_for(timeouts().initialize, limit);
  if (budget <= 0s) return not_sent_error(kInitializeMethod);
  auto child = tq_base::ChildProcess::spawn(command_);
  if (!child) {
    return fail(McpError::Transport,
                std::format("could not start MCP server {}: {}", display_text(), child.error().message()));
  }

  auto session = std::make_unique<StdioSession>(*std::move(child), redactor());
  auto ready = session->initialize(WaitLimit::within(budget, limit.stop));
  if (ready) return session;
  if (limit.stop.stop_requested()) return std::unexpected(std::move(ready).error());
  return shut_down_after(std::move(ready).error(), std::move(session),
                         std::format("MCP server {} did not complete the initialize handshake within {}",
                                     display_text(), format_duration(budget)));
}

void StdioMcpConnector::close_session() {
  const auto lease = session_.lock();
  if (const auto session = std::move(*lease)) session->shutdown();
}

}  // namespace tq_mcp
