#pragma once

#include <string>
#include <variant>

#include "tq_mcp/server_config.hpp"
#include "tq_mcp/types.hpp"

namespace tq_mcp {

/// A call that waits for the user's decision.
struct PendingToolApproval {
  tq_base::Uuid request_id;
  std::string server;
  std::string tool;
  tq_base::Json arguments;
  std::string args_preview;
  ToolPolicy policy = ToolPolicy::Unknown;
  tq_base::Timestamp created_at;
  /// The registration that the call was requested on, and the only one it may run on.
  std::uint64_t server_generation = 0;

  bool operator==(const PendingToolApproval&) const = default;
  TQ_JSON_RECORD(PendingToolApproval, request_id, server, tool, arguments, args_preview, policy, created_at,
                 server_generation)
};

struct McpToolInvocationOutcome {
  struct ApprovalRequired {
    static constexpr std::string_view kJsonTag = "approval_required";
    tq_base::Uuid request_id;
    std::string server;
    std::string tool;
    std::string args_preview;
    TQ_JSON_RECORD(ApprovalRequired, request_id, server, tool, args_preview)
  };

  struct Executed {
    static constexpr std::string_view kJsonTag = "executed";
    std::string server;
    std::string tool;
    CallToolResult result;
    TQ_JSON_RECORD(Executed, server, tool, result)
  };

  std::variant<ApprovalRequired, Executed> status;

  /// Null when the outcome is the other.
  const ApprovalRequired* approval_required() const { return std::get_if<ApprovalRequired>(&status); }
  const Executed* executed() const { return std::get_if<Executed>(&status); }

  static constexpr std::string_view kJsonName = "McpToolInvocationOutcome";
  void json_fields(auto& fields) {
    fields.add_tag("status", status);
    fields.add_alternative(status);
  }
};

/// Told of each queued call and of its end, with no lock held. A failure keeps the call from running.
class ApprovalGate {
 public:
  virtual ~ApprovalGate() = default;
  virtual McpResult<void> on_approval_required(const PendingToolApproval& approval) = 0;
  /// A cancelled call counts as not approved.
  virtual McpResult<void> on_decision(tq_base::Uuid request_id, bool approved) = 0;
};

class NoopApprovalGate final : public ApprovalGate {
 public:
  McpResult<void> on_approval_required(const PendingToolApproval&) override { return {}; }
  McpResult<void> on_decision(tq_base::Uuid, bool) override { return {}; }
};

/// Checks the top level only: required and additional properties, types, enumerations and bounds.
McpResult<void> validate_tool_arguments(const tq_base::Json& input_schema, const tq_base::Json& arguments);
/// Whether `value` is of the JSON Schema type `type`. An "integer" is written without a fraction or an exponent; a
/// type that is not known takes every value.
bool value_matches_json_type(const tq_base::Json& value, std::string_view type);

/// Compact JSON, scrubbed, at most 300 characters.
std::string format_sanitized_args_preview(const tq_base::Json& arguments);

}  // namespace tq_mcp
