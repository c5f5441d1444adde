#include <format>

#include "client/approval_queue.hpp"
#include "client/server_table.hpp"
#include "tq_base/clock.hpp"
#include "tq_mcp/registry.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;
using tq_types::AuditAction;

std::string audit_text(std::string_view event, const PendingToolApproval& approval) {
  return std::format("{} request_id={} tool={}", event, approval.request_id.to_string(), approval.tool);
}

McpResult<void> ensure_same_registration(const ActiveServer& server, const PendingToolApproval& approval) {
  if (server.generation == approval.server_generation) return {};
  return fail(McpError::StaleApproval,
              std::format("MCP server '{}' was replaced after '{}' was requested; request the tool again",
                          approval.server, approval.tool));
}

McpResult<void> ensure_same_tool(const ServerTable& servers, const PendingEntry& entry) {
  const PendingToolApproval& approval = entry.approval;
  const auto offered = servers.find_tool(approval.server, approval.tool);
  if (offered && offered->server.generation == approval.server_generation &&
      offered->tool.input_schema == entry.input_schema) {
    return {};
  }
  return fail(McpError::StaleApproval,
              std::format("tool '{}' on MCP server '{}' changed or is no longer offered; request it again",
                          approval.tool, approval.server));
}

std::unexpected<McpError> interrupted_call(Interruption when, std::string_view server, std::string_view tool) {
  if (when == Interruption::NotStarted) {
    return fail(
        McpError::StaleApproval,
        std::format("MCP server '{}' was removed or replaced before '{}' could run; it was not run", server, tool));
  }
  return fail(
      McpError::Transport,
      std::format("MCP server '{}' was removed or replaced while '{}' was running; whether it completed is unknown",
                  server, tool));
}

}  // namespace

McpResult<McpToolInvocationOutcome> McpClientRegistry::invoke_tool(const std::string& server, const std::string& tool,
                                                                   const Json& arguments, std::stop_token stop) {
  TQ_CHECK(reachable_server(server));
  if (!servers_->find_tool(server, tool)) TQ_CHECK(discover_tools(server, stop));
  TQ_TRY(const auto offered, servers_->find_tool(server, tool));
  TQ_CHECK(validate_tool_arguments(offered.tool.input_schema, arguments));
  if (!offered.server.config.is_auto_allowed(tool)) return queue_for_approval(offered.server, offered.tool, arguments);

  TQ_CHECK(record_audit(AuditAction::McpToolConfirmed, server, "auto_allowed_readonly tool=" + tool));
  TQ_TRY(auto result, dispatch_call(offered.server, tool, arguments, stop));
  return McpToolInvocationOutcome{McpToolInvocationOutcome::Executed{server, tool, std::move(result)}};
}

McpResult<McpToolInvocationOutcome> McpClientRegistry::queue_for_approval(const ActiveServer& server, const Tool& tool,
                                                                          const Json& arguments) {
  const PendingToolApproval approval{.request_id = tq_base::Uuid::random(),
                                     .server = server.config.id,
                                     .tool = tool.name,
                                     .arguments = arguments.sorted(),
                                     .args_preview = format_sanitized_args_preview(arguments),
                                     .policy = server.config.effective_policy(tool.name),
                                     .created_at = tq_base::system_clock().now(),
                                     .server_generation = server.generation};
  TQ_CHECK(pending_->add({approval, tool.input_schema}));
  if (auto told = gate_->on_approval_required(approval); !told) {
    static_cast<void>(pending_->take(approval.request_id));
    return std::unexpected(std::move(told).error());
  }
  TQ_CHECK(
      record_audit(AuditAction::McpToolRequested, approval.server,
                   audit_text("pending_approval", approval) + " policy=" + tq_base::enum_debug_name(approval.policy)));
  return McpToolInvocationOutcome{McpToolInvocationOutcome::ApprovalRequired{approval.request_id, approval.server,
                                                                             approval.tool, approval.args_preview}};
}

std::vector<PendingToolApproval> McpClientRegistry::pending_approvals() const { return pending_->oldest_first(); }

McpResult<CallToolResult> McpClientRegistry::approve_and_execute(tq_base::Uuid request_id, std::stop_token stop) {
  TQ_TRY(const auto entry, pending_->take(request_id));
  const PendingToolApproval& approval = entry.approval;
  TQ_TRY(const auto server, servers_->active_server(approval.server));
  TQ_CHECK(ensure_same_registration(server, approval));
  TQ_CHECK(ensure_network_allowed(server.config));
  TQ_CHECK(ensure_same_tool(*servers_, entry));
  TQ_CHECK(gate_->on_decision(request_id, true));
  TQ_CHECK(record_audit(AuditAction::McpToolConfirmed, approval.server, audit_text("approved", approval)));
  return dispatch_call(server, approval.tool, approval.arguments, stop);
}

McpResult<void> McpClientRegistry::deny_request(tq_base::Uuid request_id) {
  TQ_TRY(const auto entry, pending_->take(request_id));
  TQ_CHECK(gate_->on_decision(request_id, false));
  return record_audit(AuditAction::McpToolDenied, entry.approval.server, audit_text("denied", entry.approval));
}

void McpClientRegistry::cancel_pending_for(const std::string& server, std::string_view reason) {
  // The calls are gone from the queue whatever the gate or the trail say.
  for (const PendingToolApproval& approval : pending_->take_all_for(server)) {
    static_cast<void>(gate_->on_decision(approval.request_id, false));
    static_cast<void>(record_audit(AuditAction::McpToolDenied, server,
                                   std::format("{} reason={}", audit_text("cancelled", approval), reason)));
  }
}

McpResult<CallToolResult> McpClientRegistry::dispatch_call(const ActiveServer& server, const std::string& tool,
                                                           const Json& arguments, const std::stop_token& stop) {
  TQ_CHECK(ensure_network_allowed(server.config));
  auto ran = server.lifecycle.run(
      stop, [&](std::stop_token either) { return server.connector->call_tool(tool, arguments, either); });
  if (!ran) return interrupted_call(ran.error(), server.config.id, tool);
  // An error reply shows that the connection works, and a caller who gave up says nothing about it.
  if (!*ran && ran->error().kind != McpError::Server && !stop.stop_requested())
    servers_->mark_failed(server, ran->error());
  return *std::move(ran);
}

}  // namespace tq_mcp
