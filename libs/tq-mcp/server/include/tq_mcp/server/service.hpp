#pragma once

#include <memory>

#include "tq_mcp/server/handler.hpp"
#include "tq_mcp/server/store.hpp"

namespace tq_mcp {

inline constexpr std::string_view kServerName = "tarnwick-mcp";

/// Quelvo's five tools and four resources. It reads the store afresh for every request, and scrubs what was said or
/// written before it leaves. Dictionary entries, speakers' names, triggers and error texts leave as they are.
class TarnwickMcpService final : public ServerHandler {
 public:
  TarnwickMcpService(std::shared_ptr<McpServerStore> store, bool read_only)
      : store_(std::move(store)), read_only_(read_only) {}

  ServerInfo get_info() const override;
  /// By name, whether or not writes are allowed.
  std::vector<Tool> list_tools() const override;
  RpcResult<CallToolResult> call_tool(std::string_view name, const tq_base::Json& arguments,
                                      std::stop_token stop) const override;
  std::vector<Resource> resource_descriptors() const override;
  RpcResult<ResourceText> read_resource(std::string_view uri) const override;

 private:
  std::shared_ptr<McpServerStore> store_;
  bool read_only_;
};

}  // namespace tq_mcp
