#include "commands/mcp_tools.hpp"

#include <algorithm>
#include <format>

#include "tq_mcp/registry.hpp"

namespace tq_desktop {
namespace {

using tq_mcp::PendingToolApproval;
using Approvals = std::vector<PendingToolApproval>;

struct InvokeMcpToolResult {
  tq_mcp::McpToolInvocationOutcome outcome;
  Approvals pending;

  TQ_JSON_RECORD(InvokeMcpToolResult, outcome, pending)
};

enum class Resolution { Executed, Failed, Denied };
TQ_ENUM_NAMES(Resolution, "executed", "failed", "denied")

struct ResolveMcpApprovalResult {
  Approvals remaining;
  Resolution status{};
  std::string server;
  std::string tool;
  std::optional<tq_mcp::CallToolResult> result;
  std::optional<std::string> error;

  TQ_JSON_RECORD(ResolveMcpApprovalResult, remaining, status, server, tool, result, error)
};

Approvals list_pending_mcp_approvals_impl(AppState& state) { return state.mcp_registry->pending_approvals(); }

CommandResult<InvokeMcpToolResult> invoke_mcp_tool_impl(AppState& state, const std::string& server_id,
                                                        const std::string& tool_name, const Json& arguments) {
  TQ_TRY(auto outcome, state.mcp_registry->invoke_tool(server_id, tool_name, arguments, state.quitting.get_token()));
  return InvokeMcpToolResult{std::move(outcome), state.mcp_registry->pending_approvals()};
}

CommandResult<ResolveMcpApprovalResult> resolve_mcp_approval_impl(AppState& state, const tq_base::Uuid& request_id,
                                                                  bool approved) {
  tq_mcp::McpClientRegistry& registry = *state.mcp_registry;
  const Approvals pending = registry.pending_approvals();
  const auto request = std::ranges::find(pending, request_id, &PendingToolApproval::request_id);
  if (request == pending.end()) return refuse("That approval has already been handled or is no longer valid.");

  ResolveMcpApprovalResult reply{.status = Resolution::Denied, .server = request->server, .tool = request->tool};
  if (!approved) {
    TQ_CHECK(registry.deny_request(request_id));
  } else if (auto result = registry.approve_and_execute(request_id, state.quitting.get_token())) {
    reply.status = Resolution::Executed;
    reply.result = std::move(*result);
  } else {
    reply.status = Resolution::Failed;
    reply.error = CommandError(result.error()).message();
  }

  using enum tq_types::AuditAction;
  state.record_audit_or_log(
      approved ? McpToolConfirmed : McpToolDenied, "mcp_hub",
      std::format("MCP request_id={} status={}", request_id.to_string(), tq_base::enum_name(reply.status)));
  reply.remaining = registry.pending_approvals();
  return reply;
}

}  // namespace

void add_mcp_tool_commands(Dispatcher& dispatcher, AppState& state) {
  dispatcher.with(state)
      .add("invoke_mcp_tool", invoke_mcp_tool_impl, "server_id", "tool_name", "arguments")
      .add("list_pending_mcp_approvals", list_pending_mcp_approvals_impl)
      .add("resolve_mcp_approval", resolve_mcp_approval_impl, "request_id", "approved");
}

}  // namespace tq_desktop
