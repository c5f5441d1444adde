#include "tq_mcp/registry.hpp"

#include <format>

#include "client/approval_queue.hpp"
#include "client/server_table.hpp"
#include "tq_security/audit.hpp"
#include "transport/http_connector.hpp"
#include "transport/stdio_connector.hpp"

namespace tq_mcp {
namespace {

using tq_types::AuditAction;

McpResult<std::shared_ptr<McpClientConnector>> connector_for(const McpServerTransportConfig& transport,
                                                             std::shared_ptr<const SharedPolicy> policy) {
  if (const auto* stdio = std::get_if<StdioTransport>(&transport)) return StdioMcpConnector::create(*stdio);
  return HttpMcpConnector::create(std::get<HttpTransport>(transport), std::move(policy));
}

}  // namespace

class AuditLog : public tq_base::Guarded<tq_security::AuditTrail> {};

McpClientRegistry::McpClientRegistry(tq_types::PrivacyPolicyConfig policy, std::shared_ptr<ApprovalGate> gate)
    : policy_(std::make_shared<SharedPolicy>(std::move(policy))),
      gate_(std::move(gate)),
      servers_(std::make_unique<ServerTable>()),
      pending_(std::make_unique<ApprovalQueue>()),
      audit_(std::make_unique<AuditLog>()) {}

McpClientRegistry::~McpClientRegistry() = default;

McpResult<void> McpClientRegistry::register_server(McpServerConfig config, const OnChanged& on_changed) {
  TQ_CHECK(validate_server_definition(config));
  TQ_TRY(auto connector, connector_for(config.transport, policy_));
  return register_server_with_connector(std::move(config), std::move(connector), on_changed);
}

McpResult<void> McpClientRegistry::register_server_with_connector(McpServerConfig config,
                                                                  std::shared_ptr<McpClientConnector> connector,
                                                                  const OnChanged& on_changed) {
  TQ_CHECK(validate_server_definition(config));
  if (const auto replaced = servers_->insert(std::move(config), std::move(connector))) {
    wind_up(*replaced, "server was registered again", on_changed);
  } else if (on_changed) {
    on_changed();
  }
  return {};
}

McpResult<void> McpClientRegistry::remove_server(const std::string& id, const OnChanged& on_changed) {
  TQ_TRY(const auto removed, servers_->remove(id));
  wind_up(removed, "server was removed", on_changed);
  return {};
}

void McpClientRegistry::wind_up(const ActiveServer& retired, std::string_view reason, const OnChanged& on_changed) {
  cancel_pending_for(retired.config.id, reason);
  if (on_changed) on_changed();
  retired.connector->retire();
}

McpResult<ActiveServer> McpClientRegistry::reachable_server(const std::string& id) {
  TQ_TRY(auto server, servers_->active_server(id));
  TQ_CHECK(ensure_network_allowed(server.config));
  return server;
}

McpResult<std::vector<DiscoveredMcpTool>> McpClientRegistry::discover_tools(const std::string& id,
                                                                            std::stop_token stop) {
  TQ_TRY(const auto server, reachable_server(id));
  auto ran = server.lifecycle.run(stop, [&](std::stop_token either) { return server.connector->list_tools(either); });
  if (!ran) return fail(McpError::NotFound, std::format("MCP server '{}' was removed or replaced", id));
  const McpResult<std::vector<Tool>>& tools = *ran;
  if (!tools) {
    if (!stop.stop_requested()) servers_->mark_failed(server, tools.error());
    return std::unexpected(tools.error());
  }
  servers_->mark_connected(server, *tools);
  return classify_tools(*tools, server.config);
}

McpResult<std::vector<DiscoveredMcpTool>> McpClientRegistry::reconnect(const std::string& id, std::stop_token stop) {
  TQ_TRY(const auto server, servers_->active_server(id));
  server.connector->disconnect();
  servers_->mark_disconnected(server);
  return discover_tools(id, std::move(stop));
}

std::vector<McpServerSnapshot> McpClientRegistry::server_snapshots() const {
  const bool hollin_mode = policy_->lock()->air_gapped_local_only;
  return servers_->snapshots(hollin_mode);
}

void McpClientRegistry::set_privacy_policy(tq_types::PrivacyPolicyConfig policy) {
  const bool hollin_mode = policy.air_gapped_local_only;
  policy_->replace(std::move(policy));
  if (!hollin_mode) return;
  for (const ActiveServer& server : servers_->mark_remote_servers_disconnected()) {
    cancel_pending_for(server.config.id, "Hollin Mode switched on");
    server.connector->disconnect();
  }
}

McpResult<void> McpClientRegistry::ensure_network_allowed(const McpServerConfig& config) {
  const auto* http = std::get_if<HttpTransport>(&config.transport);
  if (!http) return {};
  const auto allowed = ensure_endpoint_allowed(http->endpoint, *policy_);
  if (!allowed && allowed.error().kind == McpError::NetworkPolicy) {
    static_cast<void>(
        record_audit(AuditAction::AirGapBlockedOutbound, config.id, "hollin_mode_blocked remote MCP server"));
  }
  return allowed;
}

McpResult<void> McpClientRegistry::record_audit(AuditAction action, std::string_view actor, std::string_view metadata) {
  TQ_CHECK(audit_->lock()->append(action, actor, metadata).transform_error(McpError::from));
  return {};
}

std::vector<tq_types::AuditEvent> McpClientRegistry::audit_events() const { return audit_->lock()->events(); }

}  // namespace tq_mcp
