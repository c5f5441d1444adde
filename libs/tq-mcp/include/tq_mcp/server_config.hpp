#pragma once

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "tq_base/json_record.hpp"
#include "tq_mcp/error.hpp"

namespace tq_mcp {

/// What the user declared about a tool.
enum class ToolPolicy { ReadOnly, SideEffecting, Unknown };
TQ_ENUM_NAMES(ToolPolicy, "read_only", "side_effecting", "unknown")

/// A child process that speaks on its standard streams. The values of `env` are secrets.
struct StdioTransport {
  static constexpr std::string_view kJsonTag = "stdio";
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;

  bool operator==(const StdioTransport&) const = default;
  void json_fields(auto& fields) {
    fields.add("command", command);
    fields.add("args", args, {.defaulted = true});
    fields.add("env", env, {.defaulted = true});
  }
};

/// Streamable HTTP. The values of `headers` are secrets.
struct HttpTransport {
  static constexpr std::string_view kJsonTag = "http";
  tq_base::Url endpoint;
  std::map<std::string, std::string> headers;

  bool operator==(const HttpTransport&) const = default;
  void json_fields(auto& fields) {
    fields.add("endpoint", endpoint);
    fields.add("headers", headers, {.defaulted = true});
  }
};

/// In JSON, tagged by "kind".
using McpServerTransportConfig = std::variant<StdioTransport, HttpTransport>;

}  // namespace tq_mcp

template <>
struct tq_base::JsonCodec<tq_mcp::McpServerTransportConfig> {
  static Json write(const tq_mcp::McpServerTransportConfig& transport);
  static JsonStatus read(const Json& json, tq_mcp::McpServerTransportConfig& transport);
};

namespace tq_mcp {

/// One outside server, as the setting "mcp_servers" stores it.
struct McpServerConfig {
  std::string id;
  std::string display_name;
  McpServerTransportConfig transport;
  bool enabled = true;
  std::set<std::string> read_only_allowlist;
  std::map<std::string, ToolPolicy> tool_policies;

  /// Whether using the server leaves the machine.
  bool is_remote() const;
  ToolPolicy effective_policy(const std::string& tool) const;
  /// Whether the tool runs without an approval: it must be both declared read-only and in the allowlist.
  bool is_auto_allowed(const std::string& tool) const;

  bool operator==(const McpServerConfig&) const = default;

  static constexpr std::string_view kJsonName = "McpServerConfig";
  void json_fields(auto& fields) {
    fields.add("id", id);
    fields.add("display_name", display_name);
    fields.add("transport", transport);
    fields.add("enabled", enabled);
    fields.add("read_only_allowlist", read_only_allowlist, {.defaulted = true});
    fields.add("tool_policies", tool_policies, {.defaulted = true});
  }
};

/// Refuses a blank id, a blank command, a shell, and a remote endpoint without https.
McpResult<void> validate_server_definition(const McpServerConfig& config);
McpResult<void> validate_stdio_command(std::string_view command);

}  // namespace tq_mcp
