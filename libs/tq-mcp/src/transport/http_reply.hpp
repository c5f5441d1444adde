#pragma once

#include <functional>

#include "tq_base/json.hpp"
#include "tq_mcp/error.hpp"
#include "tq_security/http_client.hpp"
#include "transport/redactor.hpp"

namespace tq_mcp {

/// Reads what one HTTP server answers. A request's deadline that passes gives a `Timeout` without a text.
struct HttpReplyReader {
  using SendReply = std::function<void(const tq_base::Json& reply)>;

  /// Finds the response to request `id`, in a JSON body or an event stream. The server's own requests in a stream are
  /// answered through `send_reply`.
  McpResult<tq_base::Json> read_rpc_response(tq_security::HttpResponse& reply, std::uint64_t id,
                                             const SendReply& send_reply) const;
  McpResult<void> ensure_success(tq_security::HttpResponse& reply) const;
  McpError send_error(const tq_security::HttpError& error) const;

  const tq_base::Url& endpoint;
  std::string_view display_text;
  const Redactor& redactor;
};

McpResult<std::optional<std::string>> session_id_of(const tq_security::HttpResponse& reply);

}  // namespace tq_mcp
