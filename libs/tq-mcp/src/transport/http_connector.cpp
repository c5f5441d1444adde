#include "transport/http_connector.hpp"

#include <algorithm>
#include <array>
#include <format>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_mcp/jsonrpc.hpp"
#include "tq_security/net_guard.hpp"
#include "transport/messages.hpp"

namespace tq_mcp {
namespace {

using namespace std::chrono_literals;
using tq_base::Json;
using tq_base::WaitLimit;
using tq_security::HttpHeader;
using tq_security::HttpRequest;
using tq_security::HttpResponse;

constexpr auto kConnectTimeout = 15s;
constexpr auto kEndSessionTimeout = 3s;
constexpr std::string_view kVersionHeader = "mcp-protocol-version";
constexpr std::string_view kSessionHeader = "mcp-session-id";
constexpr auto kManagedHeaders =
    std::to_array<std::string_view>({"accept", "connection", "content-length", "content-type", "host", kVersionHeader,
                                     kSessionHeader, "transfer-encoding"});

McpResult<HttpHeader> configured_header(std::string_view given_name, std::string_view value) {
  const std::string name = tq_base::ascii::lowercased(given_name);
  if (!tq_security::is_valid_header_name(name)) {
    return fail(McpError::InvalidArguments, std::format("invalid HTTP header name '{}'", given_name));
  }
  if (std::ranges::contains(kManagedHeaders, name)) {
    return fail(McpError::InvalidArguments,
                std::format("HTTP header '{}' is managed by the MCP transport and cannot be overridden", name));
  }
  if (!tq_security::is_valid_header_value(value)) {
    return fail(McpError::InvalidArguments,
                std::format("HTTP header '{}' has a value that is not valid in a header", name));
  }
  return HttpHeader(name, value);
}

Redactor redactor_for(const HttpTransport& transport) {
  std::vector<std::string_view> secrets;
  for (const auto& [name, value] : transport.headers) {
    secrets.push_back(value);
    // A server quotes "Bearer abc" as "abc" too.
    if (const auto words = tq_base::split_whitespace(value); words.size() == 2) secrets.push_back(words.back());
  }
  return Redactor(secrets);
}

/// The path and the query may hold a token.
std::string display_target(const tq_base::Url& endpoint) {
  if (endpoint.host().empty()) return "the configured address";
  return endpoint.port() ? std::format("{}:{}", endpoint.host(), *endpoint.port()) : std::string(endpoint.host());
}

template <class T>
bool ran_out_of_time(const McpResult<T>& result) {
  return !result && result.error() == McpError{McpError::Timeout};
}

}  // namespace

McpResult<void> ensure_endpoint_allowed(const tq_base::Url& endpoint, const SharedPolicy& policy) {
  const bool air_gapped = policy.lock()->air_gapped_local_only;
  return tq_security::validate_parsed_outbound_url(endpoint, air_gapped, /*cloud_allowed=*/true)
      .transform_error(McpError::from);
}

McpResult<std::shared_ptr<McpClientConnector>> HttpMcpConnector::create(const HttpTransport& transport,
                                                                        std::shared_ptr<const SharedPolicy> policy,
                                                                        McpTimeouts timeouts) {
  std::vector<HttpHeader> headers;
  for (const auto& [name, value] : transport.headers) {
    TQ_TRY(auto header, configured_header(tq_base::trim(name), value));
    headers.push_back(std::move(header));
  }
  auto client = tq_security::build_pqc_http_client(
      {.connect_timeout = kConnectTimeout, .follow_redirects = false, .no_proxy = true});
  if (!client) return fail(McpError::Transport, "failed to build HTTP client: " + client.error().to_string());
  return std::shared_ptr<McpClientConnector>(
      new HttpMcpConnector(transport, std::move(headers), *std::move(client), std::move(policy), timeouts));
}

HttpMcpConnector::HttpMcpConnector(const HttpTransport& transport, std::vector<HttpHeader> headers,
                                   tq_security::HttpClient client, std::shared_ptr<const SharedPolicy> policy,
                                   McpTimeouts timeouts)
    : JsonRpcConnector(display_target(transport.endpoint), redactor_for(transport), timeouts),
      endpoint_(transport.endpoint),
      headers_(std::move(headers)),
      client_(std::move(client)),
      policy_(std::move(policy)),
      reader_{endpoint_, display_text(), redactor()} {}

McpResult<Json> HttpMcpConnector::exchange(const RpcCall& call) {
  const auto lease = session_.lock(call.limit);
  if (!lease) return not_sent_error(call.method);
  auto result = request(*lease, call);
  if (!ran_out_of_time(result)) return result;
  return fail(McpError::Timeout, std::format("MCP server at {} did not answer '{}' in time (limit {})", display_text(),
                                             call.method, format_duration(call.timeout + timeouts().initialize)));
}

McpResult<Json> HttpMcpConnector::request(std::unique_ptr<HttpSession>& session, const RpcCall& call) {
  for (bool is_first_attempt = true;; is_first_attempt = false) {
    if (!session) {
      TQ_TRY(session, open_session(call.limit));
    }
    const std::uint64_t id = next_id_++;
    TQ_TRY(auto reply, post(session.get(), request_message(id, call.method, call.params), call.limit));
    const bool session_forgotten = reply.status() == 404 && session->session_id;
    if (!session_forgotten || !is_first_attempt) return read_response(reply, id, session.get(), call.limit);
    session.reset();
  }
}

auto HttpMcpConnector::open_session(const WaitLimit& limit) -> McpResult<std::unique_ptr<HttpSession>> {
  const auto own_limit = WaitLimit::within(timeouts().initialize, limit.stop);
  if (limit.deadline < own_limit.deadline) return initialize(limit);
  auto session = initialize(own_limit);
  if (!ran_out_of_time(session)) return session;
  return fail(McpError::Timeout, std::format("MCP server at {} did not complete the initialize handshake within {}",
                                             display_text(), format_duration(timeouts().initialize)));
}

auto HttpMcpConnector::initialize(const WaitLimit& limit) -> McpResult<std::unique_ptr<HttpSession>> {
  const std::uint64_t id = next_id_++;
  TQ_TRY(auto reply, post(nullptr, request_message(id, kInitializeMethod, initialize_params()), limit));
  TQ_CHECK(reader_.ensure_success(reply));
  auto session = std::make_unique<HttpSession>();
  TQ_TRY(session->session_id, session_id_of(reply));
  TQ_TRY(const Json result, read_response(reply, id, nullptr, limit));
  TQ_TRY(session->protocol_version, negotiated_version(result, redactor()));

  TQ_TRY(auto acknowledgement, post(session.get(), notification_message(kInitializedMethod), limit));
  TQ_CHECK(reader_.ensure_success(acknowledgement));
  return session;
}

McpResult<HttpResponse> HttpMcpConnector::post(const HttpSession* session, const Json& message,
                                               const WaitLimit& limit) const {
  std::vector<HttpHeader> headers{{"accept", "application/json, text/event-stream"},
                                  {"content-type", "application/json"}};
  headers.append_range(headers_);
  if (session) headers.emplace_back(kVersionHeader, session->protocol_version);
  if (session && session->session_id) headers.emplace_back(kSessionHeader, *session->session_id);
  return send({.method = tq_security::HttpMethod::Post, .headers = std::move(headers), .body = message.dump()}, limit);
}

McpResult<Json> HttpMcpConnector::read_response(HttpResponse& reply, std::uint64_t id, const HttpSession* session,
                                                const WaitLimit& limit) const {
  TQ_CHECK(reader_.ensure_success(reply));
  // Our own response may still come although an answer to the server was lost.
  return reader_.read_rpc_response(reply, id,
                                   [&](const Json& answer) { static_cast<void>(post(session, answer, limit)); });
}

McpResult<HttpResponse> HttpMcpConnector::send(HttpRequest request, const WaitLimit& limit) const {
  TQ_CHECK(ensure_endpoint_allowed(endpoint_, *policy_));
  request.url = endpoint_;
  request.deadline = limit.deadline;
  return client_.send(std::move(request), limit.stop).transform_error([&](const auto& error) {
    return reader_.send_error(error);
  });
}

void HttpMcpConnector::close_session() {
  const std::unique_ptr<HttpSession> session = std::move(*session_.lock());
  if (!session || !session->session_id) return;
  std::vector<HttpHeader> headers{{kSessionHeader, *session->session_id}, {kVersionHeader, session->protocol_version}};
  headers.append_range(headers_);
  // A courtesy: the server also forgets a session by itself.
  static_cast<void>(send({.method = tq_security::HttpMethod::Delete, .headers = std::move(headers)},
                         WaitLimit::within(kEndSessionTimeout)));
}

}  // namespace tq_mcp
