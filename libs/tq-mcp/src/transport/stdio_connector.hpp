#pragma once

#include "tq_mcp/server_config.hpp"
#include "transport/rpc_connector.hpp"
#include "transport/session_slot.hpp"
#include "transport/stdio_session.hpp"

namespace tq_mcp {

/// A server that is our child process. It is started on demand and kept between requests, which run one at a time;
/// after any failure but an error reply, its streams are in an unknown state and it is shut down.
class StdioMcpConnector final : public JsonRpcConnector {
 public:
  static McpResult<std::shared_ptr<McpClientConnector>> create(const StdioTransport& transport,
                                                               McpTimeouts timeouts = {});

 private:
  StdioMcpConnector(const StdioTransport& transport, McpTimeouts timeouts);

  McpResult<tq_base::Json> exchange(const RpcCall& call) override;
  void close_session() override;
  McpResult<std::unique_ptr<StdioSession>> open_session(const tq_base::WaitLimit& limit) const;

  const tq_base::Command command_;
  SessionSlot<StdioSession> session_;
};

}  // namespace tq_mcp
