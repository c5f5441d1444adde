#pragma once

#include "tq_mcp/server_config.hpp"
#include "tq_types/security.hpp"
#include "transport/http_reply.hpp"
#include "transport/rpc_connector.hpp"
#include "transport/session_slot.hpp"

namespace tq_mcp {

using SharedPolicy = tq_base::Guarded<tq_types::PrivacyPolicyConfig>;

/// The outbound URL guard, under the policy as it is now.
McpResult<void> ensure_endpoint_allowed(const tq_base::Url& endpoint, const SharedPolicy& policy);

/// A server reached over streamable HTTP. Requests run one at a time, in a session that outlives their failures. The
/// policy is asked before every message, and errors name only the endpoint's host and port.
class HttpMcpConnector final : public JsonRpcConnector {
 public:
  static McpResult<std::shared_ptr<McpClientConnector>> create(const HttpTransport& transport,
                                                               std::shared_ptr<const SharedPolicy> policy,
                                                               McpTimeouts timeouts = {});

 private:
  struct HttpSession {
    std::string protocol_version;
    std::optional<std::string> session_id;
  };

  HttpMcpConnector(const HttpTransport& transport, std::vector<tq_security::HttpHeader> headers,
                   tq_security::HttpClient client, std::shared_ptr<const SharedPolicy> policy, McpTimeouts timeouts);

  McpResult<tq_base::Json> exchange(const RpcCall& call) override;
  void close_session() override;

  McpResult<tq_base::Json> request(std::unique_ptr<HttpSession>& session, const RpcCall& call);
  McpResult<std::unique_ptr<HttpSession>> open_session(const tq_base::WaitLimit& limit);
  McpResult<std::unique_ptr<HttpSession>> initialize(const tq_base::WaitLimit& limit);
  /// `session` is null until the handshake has given one.
  McpResult<tq_security::HttpResponse> post(const HttpSession* session, const tq_base::Json& message,
                                            const tq_base::WaitLimit& limit) const;
  McpResult<tq_base::Json> read_response(tq_security::HttpResponse& reply, std::uint64_t id, const HttpSession* session,
                                         const tq_base::WaitLimit& limit) const;
  McpResult<tq_security::HttpResponse> send(tq_security::HttpRequest request, const tq_base::WaitLimit& limit) const;

  const tq_base::Url endpoint_;
  const std::vector<tq_security::HttpHeader> headers_;
  const tq_security::HttpClient client_;
  const std::shared_ptr<const SharedPolicy> policy_;
  const HttpReplyReader reader_;
  SessionSlot<HttpSession> session_;
  /// Under the session's lock.
  std::uint64_t next_id_ = 1;
};

}  // namespace tq_mcp
