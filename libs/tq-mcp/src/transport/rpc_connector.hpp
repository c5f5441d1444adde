#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "tq_base/process.hpp"
#include "tq_mcp/connector.hpp"
#include "transport/link_switch.hpp"
#include "transport/redactor.hpp"

namespace tq_mcp {

struct McpTimeouts {
  std::chrono::nanoseconds initialize = std::chrono::seconds(15);
  /// For one page.
  std::chrono::nanoseconds list = std::chrono::seconds(20);
  std::chrono::nanoseconds call = std::chrono::seconds(60);
};

struct RpcCall {
  std::string_view method;
  std::optional<tq_base::Json> params;
  std::chrono::nanoseconds timeout;
  /// For all of it: the wait for earlier requests, a handshake, and the request itself.
  tq_base::WaitLimit limit;
};

/// "35s", "14.982s", "500ms".
std::string format_duration(std::chrono::nanoseconds span);

/// What the transports share: the tool requests, their deadlines and the kill switch.
class JsonRpcConnector : public McpClientConnector {
 public:
  McpResult<std::vector<Tool>> list_tools(std::stop_token stop) final;
  McpResult<CallToolResult> call_tool(std::string_view name, const tq_base::Json& arguments,
                                      std::stop_token stop) final;
  void disconnect() final;
  void retire() final;

 protected:
  JsonRpcConnector(std::string display_text, Redactor redactor, McpTimeouts timeouts)
      : display_text_(std::move(display_text)), redactor_(std::move(redactor)), timeouts_(timeouts) {}

  /// How errors name the server.
  const std::string& display_text() const { return display_text_; }
  const Redactor& redactor() const { return redactor_; }
  const McpTimeouts& timeouts() const { return timeouts_; }
  std::unexpected<McpError> not_sent_error(std::string_view method) const;

 private:
  /// Gives the response's result. Once stopped it may fail with any error, which the caller rewords.
  virtual McpResult<tq_base::Json> exchange(const RpcCall& call) = 0;
  virtual void close_session() = 0;

  McpResult<tq_base::Json> rpc(RpcCall call);

  const std::string display_text_;
  const Redactor redactor_;
  const McpTimeouts timeouts_;
  LinkSwitch link_;
};

}  // namespace tq_mcp
