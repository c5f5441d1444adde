#include "tq_mcp/error.hpp"

#include <array>
#include <format>

namespace tq_mcp {
namespace {

struct Wording {
  std::string_view name;
  std::string_view prefix;
};

const Wording& wording_of(McpError::Kind kind) {
  static constexpr auto kWordings = std::to_array<Wording>({
      {"Transport", "MCP transport error: "},
      {"Timeout", "MCP request timed out: "},
      {"Server", "MCP server reported an error: "},
      {"StaleApproval", "approval is no longer valid: "},
      {"ConfirmationRequired", "tool call denied pending human confirmation: "},
      {"InvalidArguments", "invalid tool arguments: "},
      {"NotFound", "server or tool not found: "},
      {"NetworkPolicy", "network policy violation: "},
      {"Storage", "storage error: "},
      {"ReadOnly", "read-only mode active: "},
  });
  return kWordings.at(std::to_underlying(kind));
}

}  // namespace

McpError McpError::from(const tq_types::TqError& error) {
  switch (error.kind) {
    case tq_types::TqError::AirGappedViolation: return {NetworkPolicy, error.to_string()};
    case tq_types::TqError::Storage: return {Storage, error.message};
    case tq_types::TqError::Validation: return {InvalidArguments, error.message};
    default: return {Transport, error.to_string()};
  }
}

std::string McpError::to_string() const { return std::string(wording_of(kind).prefix) + message; }

std::string McpError::debug_text() const { return std::format("{}({:?})", wording_of(kind).name, message); }

}  // namespace tq_mcp
