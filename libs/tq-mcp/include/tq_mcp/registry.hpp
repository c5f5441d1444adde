#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "tq_base/guarded.hpp"
#include "tq_mcp/connector.hpp"
#include "tq_mcp/tool_calls.hpp"
#include "tq_types/audit.hpp"
#include "tq_types/security.hpp"

namespace tq_mcp {

class ApprovalQueue;
class AuditLog;
class ServerTable;
struct ActiveServer;

enum class McpConnectionState { NotConnected, Connected, Failed, BlockedByHollinMode, Disabled };
TQ_ENUM_NAMES(McpConnectionState, "not_connected", "connected", "failed", "blocked_by_hollin_mode", "disabled")

struct DiscoveredMcpTool {
  std::string server;
  Tool tool;
  ToolPolicy policy = ToolPolicy::Unknown;
  bool auto_allowed = false;
};

struct McpServerSnapshot {
  McpServerConfig config;
  /// Empty unless connected.
  std::vector<DiscoveredMcpTool> tools;
  /// Only when failed.
  std::optional<std::string> last_error;
  std::uint64_t generation = 0;
  std::optional<tq_base::Timestamp> last_connected_at;
  McpConnectionState state{};
};

/// The outside MCP servers, and the calls that wait for approval. Safe from any thread. What reaches a server, or
/// closes the connection to one, blocks: keep it off the main thread. No error holds a configured secret.
class McpClientRegistry {
 public:
  explicit McpClientRegistry(tq_types::PrivacyPolicyConfig policy,
                             std::shared_ptr<ApprovalGate> gate = std::make_shared<NoopApprovalGate>());
  ~McpClientRegistry();

  /// Runs once the list of servers has changed, and before the wait for an old connection to close.
  using OnChanged = std::function<void()>;

  /// Connects nothing yet. A server of the same id is replaced, as if removed.
  McpResult<void> register_server(McpServerConfig config, const OnChanged& on_changed = {});
  McpResult<void> register_server_with_connector(McpServerConfig config, std::shared_ptr<McpClientConnector> connector,
                                                 const OnChanged& on_changed = {});
  /// Interrupts the server's calls, cancels those that wait for approval, and closes the connection.
  McpResult<void> remove_server(const std::string& id, const OnChanged& on_changed = {});

  McpResult<std::vector<DiscoveredMcpTool>> discover_tools(const std::string& id, std::stop_token stop = {});
  /// Discovers over a new session.
  McpResult<std::vector<DiscoveredMcpTool>> reconnect(const std::string& id, std::stop_token stop = {});
  /// In order of id.
  std::vector<McpServerSnapshot> server_snapshots() const;

  /// With Hollin Mode on, cancels the remote servers' waiting calls and disconnects those servers. No call is sent to
  /// one after this has returned.
  void set_privacy_policy(tq_types::PrivacyPolicyConfig policy);
  /// A refusal by Hollin Mode is audited.
  McpResult<void> ensure_network_allowed(const McpServerConfig& config);

  /// Runs an auto-allowed tool at once, and queues any other call; at most 64 wait.
  McpResult<McpToolInvocationOutcome> invoke_tool(const std::string& server, const std::string& tool,
                                                  const tq_base::Json& arguments, std::stop_token stop = {});
  /// Oldest first.
  std::vector<PendingToolApproval> pending_approvals() const;
  /// These two use the request up, whatever their result: no call runs twice.
  McpResult<CallToolResult> approve_and_execute(tq_base::Uuid request_id, std::stop_token stop = {});
  McpResult<void> deny_request(tq_base::Uuid request_id);

  /// The registry's own trail, which lives only in memory.
  McpResult<void> record_audit(tq_types::AuditAction action, std::string_view actor, std::string_view metadata);
  std::vector<tq_types::AuditEvent> audit_events() const;

 private:
  McpResult<ActiveServer> reachable_server(const std::string& id);
  void wind_up(const ActiveServer& retired, std::string_view reason, const OnChanged& on_changed);
  void cancel_pending_for(const std::string& server, std::string_view reason);
  McpResult<McpToolInvocationOutcome> queue_for_approval(const ActiveServer& server, const Tool& tool,
                                                         const tq_base::Json& arguments);
  McpResult<CallToolResult> dispatch_call(const ActiveServer& server, const std::string& tool,
                                          const tq_base::Json& arguments, const std::stop_token& stop);

  /// Shared with the HTTP connectors, which read it before every message.
  const std::shared_ptr<tq_base::Guarded<tq_types::PrivacyPolicyConfig>> policy_;
  const std::shared_ptr<ApprovalGate> gate_;
  const std::unique_ptr<ServerTable> servers_;
  const std::unique_ptr<ApprovalQueue> pending_;
  const std::unique_ptr<AuditLog> audit_;
};

}  // namespace tq_mcp
