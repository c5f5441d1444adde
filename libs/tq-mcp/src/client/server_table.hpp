#pragma once

#include <map>
#include <memory>

#include "client/lifecycle.hpp"
#include "tq_mcp/registry.hpp"

namespace tq_mcp {

/// All that an operation needs to talk to a server with no lock held.
struct ActiveServer {
  McpServerConfig config;
  std::shared_ptr<McpClientConnector> connector;
  RegistrationLifecycle lifecycle;
  std::uint64_t generation = 0;
};

struct OfferedTool {
  ActiveServer server;
  Tool tool;
};

std::vector<DiscoveredMcpTool> classify_tools(const std::vector<Tool>& tools, const McpServerConfig& config);

/// The registrations and what is known of each. It calls no connector. News of a registration that has been replaced
/// or removed is dropped.
class ServerTable {
 public:
  /// These two give the registration that went, already retired.
  std::optional<ActiveServer> insert(McpServerConfig config, std::shared_ptr<McpClientConnector> connector);
  McpResult<ActiveServer> remove(const std::string& id);

  /// Fails for a disabled server.
  McpResult<ActiveServer> active_server(const std::string& id) const;
  /// Looks among the tools of the last discovery.
  McpResult<OfferedTool> find_tool(const std::string& id, const std::string& tool) const;
  std::vector<McpServerSnapshot> snapshots(bool hollin_mode) const;

  void mark_connected(const ActiveServer& server, std::vector<Tool> tools);
  void mark_failed(const ActiveServer& server, const McpError& error);
  void mark_disconnected(const ActiveServer& server);
  /// Gives those servers.
  std::vector<ActiveServer> mark_remote_servers_disconnected();

 private:
  struct RegisteredServer {
    ActiveServer active;
    std::vector<Tool> tools;
    std::optional<std::string> last_error;
    std::optional<tq_base::Timestamp> last_connected_at;
    bool connected = false;

    McpConnectionState state(bool hollin_mode) const;
    McpServerSnapshot snapshot(bool hollin_mode) const;
  };

  struct Registrations {
    std::map<std::string, RegisteredServer> by_id;
    std::uint64_t next_generation = 1;

    std::optional<ActiveServer> retire(const std::string& id);
  };

  void update(const ActiveServer& server, auto change);

  tq_base::Guarded<Registrations> registrations_;
};

}  // namespace tq_mcp
