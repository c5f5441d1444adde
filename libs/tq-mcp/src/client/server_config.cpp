#include "tq_mcp/server_config.hpp"

#include <algorithm>
#include <array>
#include <format>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/net_guard.hpp"

namespace tq_mcp {
namespace {

constexpr auto kShells =
    std::to_array<std::string_view>({"sh", "bash", "zsh", "fish", "dash", "ksh", "csh", "tcsh", "ash", "cmd", "cmd.exe",
                                     "pwsh", "pwsh.exe", "powershell", "powershell.exe"});

struct TaggedTransport {
  McpServerTransportConfig transport;

  static constexpr std::string_view kJsonName = "McpServerTransportConfig";
  void json_fields(auto& fields) {
    fields.add_tag("kind", transport);
    fields.add_alternative(transport);
  }
};

}  // namespace

bool McpServerConfig::is_remote() const {
  const auto* http = std::get_if<HttpTransport>(&transport);
  return http && !tq_security::is_loopback_host(http->endpoint);
}

ToolPolicy McpServerConfig::effective_policy(const std::string& tool) const {
  const auto declared = tool_policies.find(tool);
  return declared == tool_policies.end() ? ToolPolicy::Unknown : declared->second;
}

bool McpServerConfig::is_auto_allowed(const std::string& tool) const {
  return effective_policy(tool) == ToolPolicy::ReadOnly && read_only_allowlist.contains(tool);
}

McpResult<void> validate_server_definition(const McpServerConfig& config) {
  if (tq_base::is_blank(config.id)) return fail(McpError::InvalidArguments, "MCP server id must not be empty");
  if (const auto* stdio = std::get_if<StdioTransport>(&config.transport)) return validate_stdio_command(stdio->command);
  return tq_security::validate_parsed_outbound_url(std::get<HttpTransport>(config.transport).endpoint,
                                                   /*air_gapped=*/false, /*cloud_allowed=*/true)
      .transform_error(McpError::from);
}

McpResult<void> validate_stdio_command(std::string_view command) {
  command = tq_base::trim(command);
  if (command.empty()) return fail(McpError::InvalidArguments, "MCP stdio server command must not be empty");

  constexpr std::string_view kExtension = ".exe";
  const std::string name = tq_base::ascii::lowercased(command.substr(command.find_last_of("/\\") + 1));
  const std::string stem = name.ends_with(kExtension) ? name.substr(0, name.size() - kExtension.size()) : name;
  if (std::ranges::contains(kShells, stem)) {
    return fail(McpError::InvalidArguments,
                std::format("shell wrapper binary '{}' is disallowed for MCP stdio execution", name));
  }
  return {};
}

}  // namespace tq_mcp

namespace tq_base {

using tq_mcp::McpServerTransportConfig;

Json JsonCodec<McpServerTransportConfig>::write(const McpServerTransportConfig& transport) {
  return to_json(tq_mcp::TaggedTransport{transport});
}

JsonStatus JsonCodec<McpServerTransportConfig>::read(const Json& json, McpServerTransportConfig& transport) {
  if (!json.is_object()) return json_fault::invalid_type(json, "internally tagged enum McpServerTransportConfig");
  TQ_TRY(auto tagged, from_json<tq_mcp::TaggedTransport>(json));
  transport = std::move(tagged.transport);
  return {};
}

}  // namespace tq_base
