#pragma once

#include <stop_token>
#include <string_view>
#include <vector>

#include "tq_mcp/error.hpp"
#include "tq_mcp/types.hpp"

namespace tq_mcp {

/// The connection to one server, opened by the first request that needs it. Safe from any thread.
class McpClientConnector {
 public:
  virtual ~McpClientConnector() = default;

  virtual McpResult<std::vector<Tool>> list_tools(std::stop_token stop) = 0;
  virtual McpResult<CallToolResult> call_tool(std::string_view name, const tq_base::Json& arguments,
                                              std::stop_token stop) = 0;

  /// Fails the requests in flight and closes the session. The next request opens a new one.
  virtual void disconnect() = 0;
  /// As `disconnect`, but every later request fails unsent.
  virtual void retire() = 0;
};

}  // namespace tq_mcp
