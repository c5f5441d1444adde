#include "client/server_table.hpp"

#include <algorithm>
#include <format>

#include "tq_base/clock.hpp"

namespace tq_mcp {
namespace {

std::unexpected<McpError> unknown_server(std::string_view id) {
  return fail(McpError::NotFound, std::format("unknown MCP server '{}'", id));
}

}  // namespace

std::vector<DiscoveredMcpTool> classify_tools(const std::vector<Tool>& tools, const McpServerConfig& config) {
  std::vector<DiscoveredMcpTool> classified;
  for (const Tool& tool : tools) {
    classified.push_back({config.id, tool, config.effective_policy(tool.name), config.is_auto_allowed(tool.name)});
  }
  return classified;
}

McpConnectionState ServerTable::RegisteredServer::state(bool hollin_mode) const {
  if (!active.config.enabled) return McpConnectionState::Disabled;
  if (hollin_mode && active.config.is_remote()) return McpConnectionState::BlockedByHollinMode;
  if (connected) return McpConnectionState::Connected;
  return last_error ? McpConnectionState::Failed : McpConnectionState::NotConnected;
}

McpServerSnapshot ServerTable::RegisteredServer::snapshot(bool hollin_mode) const {
  McpServerSnapshot snapshot{.config = active.config,
                             .generation = active.generation,
                             .last_connected_at = last_connected_at,
                             .state = state(hollin_mode)};
  if (snapshot.state == McpConnectionState::Connected) snapshot.tools = classify_tools(tools, active.config);
  if (snapshot.state == McpConnectionState::Failed) snapshot.last_error = last_error;
  return snapshot;
}

std::optional<ActiveServer> ServerTable::Registrations::retire(const std::string& id) {
  auto entry = by_id.extract(id);
  if (!entry) return std::nullopt;
  entry.mapped().active.lifecycle.retire();
  return std::move(entry.mapped().active);
}

std::optional<ActiveServer> ServerTable::insert(McpServerConfig config, std::shared_ptr<McpClientConnector> connector) {
  const std::string id = config.id;
  auto registrations = registrations_.lock();
  auto replaced = registrations->retire(id);
  registrations->by_id[id].active = {
      .config = std::move(config), .connector = std::move(connector), .generation = registrations->next_generation++};
  return replaced;
}

McpResult<ActiveServer> ServerTable::remove(const std::string& id) {
  auto removed = registrations_.lock()->retire(id);
  if (!removed) return unknown_server(id);
  return *std::move(removed);
}

McpResult<ActiveServer> ServerTable::active_server(const std::string& id) const {
  const auto registrations = registrations_.lock();
  const auto found = registrations->by_id.find(id);
  if (found == registrations->by_id.end()) return unknown_server(id);
  const ActiveServer& server = found->second.active;
  if (!server.config.enabled) return fail(McpError::Transport, std::format("MCP server '{}' is disabled", id));
  return server;
}

McpResult<OfferedTool> ServerTable::find_tool(const std::string& id, const std::string& tool) const {
  const auto registrations = registrations_.lock();
  const auto found = registrations->by_id.find(id);
  if (found == registrations->by_id.end()) return unknown_server(id);
  const RegisteredServer& server = found->second;
  const auto offered = std::ranges::find(server.tools, tool, &Tool::name);
  if (offered == server.tools.end()) {
    return fail(McpError::NotFound, std::format("tool '{}' not found on MCP server '{}'", tool, id));
  }
  return OfferedTool{server.active, *offered};
}

std::vector<McpServerSnapshot> ServerTable::snapshots(bool hollin_mode) const {
  std::vector<McpServerSnapshot> snapshots;
  const auto registrations = registrations_.lock();
  for (const auto& [id, server] : registrations->by_id) snapshots.push_back(server.snapshot(hollin_mode));
  return snapshots;
}

void ServerTable::update(const ActiveServer& server, auto change) {
  const auto registrations = registrations_.lock();
  const auto found = registrations->by_id.find(server.config.id);
  if (found != registrations->by_id.end() && found->second.active.generation == server.generation)
    change(found->second);
}

void ServerTable::mark_connected(const ActiveServer& server, std::vector<Tool> tools) {
  update(server, [&](RegisteredServer& registered) {
    registered.tools = std::move(tools);
    registered.last_connected_at = tq_base::system_clock().now();
    registered.last_error.reset();
    registered.connected = true;
  });
}

void ServerTable::mark_failed(const ActiveServer& server, const McpError& error) {
  update(server, [&](RegisteredServer& registered) {
    registered.connected = false;
    registered.last_error = error.to_string();
  });
}

void ServerTable::mark_disconnected(const ActiveServer& server) {
  update(server, [](RegisteredServer& registered) { registered.connected = false; });
}

std::vector<ActiveServer> ServerTable::mark_remote_servers_disconnected() {
  std::vector<ActiveServer> remote;
  const auto registrations = registrations_.lock();
  for (auto& [id, server] : registrations->by_id) {
    if (!server.active.config.is_remote()) continue;
    server.connected = false;
    remote.push_back(server.active);
  }
  return remote;
}

}  // namespace tq_mcp
