#include "commands/mcp_servers.hpp"

#include <algorithm>
#include <ranges>

#include "commands/mcp_config.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/overloaded.hpp"
#include "tq_base/unicode.hpp"
#include "tq_mcp/registry.hpp"

namespace tq_desktop {
namespace {

using tq_mcp::McpClientRegistry;
using tq_mcp::McpConnectionState;
using tq_mcp::McpServerConfig;

struct AddMcpServerInput {
  std::string id;
  std::string display_name;
  tq_mcp::McpServerTransportConfig transport;
  std::vector<std::string> read_only_allowlist;

  static constexpr std::string_view kJsonName = "AddMcpServerInput";
  void json_fields(auto& fields) {
    fields.add("id", id);
    fields.add("display_name", display_name);
    fields.add("transport", transport);
    fields.add("read_only_allowlist", read_only_allowlist, {.defaulted = true});
  }
};

struct DiscoveredToolSummary {
  std::string name;
  std::optional<std::string> title;
  std::string description;
  tq_mcp::ToolPolicy policy{};
  bool auto_allowed = false;
  Json input_schema;
  std::optional<bool> read_only_hint, destructive_hint;

  TQ_JSON_RECORD(DiscoveredToolSummary, name, title, description, policy, auto_allowed, input_schema, read_only_hint,
                 destructive_hint)
};

struct McpServerStatus {
  McpServerConfig config;
  bool connected = false;
  std::vector<DiscoveredToolSummary> discovered_tools;
  bool blocked_by_air_gap = false;
  McpConnectionState connection_state{};
  std::optional<std::string> last_error, last_connected_at;

  TQ_JSON_RECORD(McpServerStatus, config, connected, discovered_tools, blocked_by_air_gap, connection_state, last_error,
                 last_connected_at)
};
using Statuses = std::vector<McpServerStatus>;

McpServerConfig redacted_config(McpServerConfig config) {
  auto* secrets = std::visit(tq_base::Overloaded{[](tq_mcp::StdioTransport& stdio) { return &stdio.env; },
                                                 [](tq_mcp::HttpTransport& http) { return &http.headers; }},
                             config.transport);
  for (std::string& value : *secrets | std::views::values) value = "[REDACTED]";
  return config;
}

McpServerStatus status_of(const tq_mcp::McpServerSnapshot& server) {
  McpServerStatus status{
      .config = redacted_config(server.config),
      .connected = server.state == McpConnectionState::Connected,
      .blocked_by_air_gap = server.state == McpConnectionState::BlockedByHollinMode,
      .connection_state = server.state,
      .last_connected_at = server.last_connected_at.transform(&tq_base::Timestamp::to_rfc3339_with_offset)};
  if (server.last_error) status.last_error = CommandError(*server.last_error).message();
  for (const auto& found : server.tools) {
    const tq_mcp::Tool& tool = found.tool;
    status.discovered_tools.push_back({tool.name, tool.title, tool.description.value_or(""), found.policy,
                                       found.auto_allowed, tool.input_schema, tool.read_only_hint(),
                                       tool.destructive_hint()});
  }
  return status;
}

McpServerConfig config_from(AddMcpServerInput input) {
  McpServerConfig config{std::string(tq_base::trim(input.id)), std::string(tq_base::trim(input.display_name)),
                         std::move(input.transport)};
  for (const std::string& entry : input.read_only_allowlist) {
    if (tq_base::is_blank(entry)) continue;
    const std::string tool(tq_base::trim(entry));
    config.read_only_allowlist.insert(tool);
    config.tool_policies[tool] = tq_mcp::ToolPolicy::ReadOnly;
  }
  return config;
}

/// Puts `replacement`, or nothing, in the place of a server: in the registry, the list and the setting as one step.
CommandResult<void> replace_server(AppState& state, const std::string& id,
                                   const std::optional<McpServerConfig>& replacement) {
  std::unique_lock changing(state.changing.mcp_servers);
  CommandResult<void> stored;
  const auto follow_registry = [&] {
    auto servers = state.mcp_servers.copy();
    std::erase_if(servers, [&](const McpServerConfig& server) { return server.id == id; });
    if (replacement) servers.push_back(*replacement);
    state.mcp_servers.replace(std::move(servers));
    stored = state.persist_mcp_servers();
    // The registry now waits for the old connection to close, which need hold nobody else up.
    changing.unlock();
  };
  McpClientRegistry& registry = *state.mcp_registry;
  TQ_CHECK(replacement ? registry.register_server(*replacement, follow_registry)
                       : registry.remove_server(id, follow_registry));
  return stored;
}

Statuses list_mcp_servers_impl(AppState& state) {
  return state.mcp_registry->server_snapshots() | std::views::transform(status_of) | std::ranges::to<Statuses>();
}

CommandResult<Statuses> add_mcp_server_impl(AppState& state, AddMcpServerInput input) {
  const McpServerConfig config = config_from(std::move(input));
  TQ_CHECK(replace_server(state, config.id, config));
  // The server's status tells how it went.
  static_cast<void>(state.mcp_registry->discover_tools(config.id, state.quitting.get_token()));
  return list_mcp_servers_impl(state);
}

CommandResult<Statuses> remove_mcp_server_impl(AppState& state, const std::string& server_id) {
  TQ_CHECK(replace_server(state, server_id, std::nullopt));
  return list_mcp_servers_impl(state);
}

CommandResult<Statuses> reconnect_mcp_server_impl(AppState& state, const std::string& server_id) {
  const auto is_named = [&](const tq_mcp::McpServerSnapshot& server) { return server.config.id == server_id; };
  if (std::ranges::none_of(state.mcp_registry->server_snapshots(), is_named)) return refuse("MCP server was not found");
  static_cast<void>(state.mcp_registry->reconnect(server_id, state.quitting.get_token()));
  return list_mcp_servers_impl(state);
}

CommandResult<std::string> get_local_mcp_config_impl(AppState& state) {
  return local_mcp_config(tq_base::executable_path(), state.db_path);
}

}  // namespace

void add_mcp_server_commands(Dispatcher& dispatcher, AppState& state) {
  dispatcher.with(state)
      .add("list_mcp_servers", list_mcp_servers_impl)
      .add("add_mcp_server", add_mcp_server_impl, "input")
      .add("remove_mcp_server", remove_mcp_server_impl, "server_id")
      .add("reconnect_mcp_server", reconnect_mcp_server_impl, "server_id")
      .add("get_local_mcp_config", get_local_mcp_config_impl);
}

}  // namespace tq_desktop
