#include "transport/http_reply.hpp"

#include <algorithm>
#include <format>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "transport/messages.hpp"
#include "transport/sse_parser.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;
using tq_security::HttpError;
using tq_security::HttpResponse;

constexpr std::size_t kErrorBodyBytes = 4096;

bool is_visible_ascii(char c) { return c > ' ' && c < 0x7f; }

/// Empty when the header is missing or is not plain text.
std::string_view header_text(const HttpResponse& reply, std::string_view name) {
  const std::string_view value = reply.header(name).value_or("");
  const bool is_text = std::ranges::all_of(value, [](char c) { return is_visible_ascii(c) || c == ' ' || c == '\t'; });
  return is_text ? value : "";
}

McpError transport_error(const HttpError& cause, std::string text) {
  if (cause.kind == HttpError::DeadlinePassed) return {McpError::Timeout};
  return {McpError::Transport, std::move(text)};
}

McpResult<Json> read_json_body(HttpResponse& reply, const Redactor& redactor) {
  const auto body = reply.read_body(kMaxMessageBytes);
  if (!body && body.error().kind == HttpError::BodyTooLarge) return too_large_error("a reply");
  if (!body) {
    return std::unexpected(
        transport_error(body.error(), "failed reading the MCP server's reply: " + body.error().to_string()));
  }
  auto json = Json::parse(*body, kMaxMessageValues);
  if (json) return *std::move(json);
  if (json.error().too_many_values) return too_many_values_error("a reply");
  return fail(McpError::Transport,
              "MCP server sent a reply that is not valid JSON: " + redactor.clean(json.error().message));
}

McpResult<Json> response_in_json(HttpResponse& reply, std::uint64_t id, const Redactor& redactor) {
  TQ_TRY(const Json body, read_json_body(reply, redactor));
  for (const Json& message : body.is_array() ? body.items() : std::span(&body, 1)) {
    Incoming incoming = classify_message(message, id, redactor);
    if (auto* response = std::get_if<Response>(&incoming)) return std::move(response->outcome);
  }
  return fail(McpError::Transport, "MCP server's reply did not contain a response to the request");
}

McpResult<std::string_view> next_stream_chunk(HttpResponse& reply, const Redactor& redactor) {
  const auto chunk = reply.next_chunk();
  if (!chunk) {
    return std::unexpected(transport_error(
        chunk.error(), "MCP server's event stream failed: " + redactor.clean(chunk.error().to_string())));
  }
  if (chunk->empty())
    return fail(McpError::Transport, "MCP server closed its event stream before sending the response");
  return *chunk;
}

McpResult<Json> response_in_stream(HttpResponse& reply, std::uint64_t id, const Redactor& redactor,
                                   const HttpReplyReader::SendReply& send_reply) {
  SseParser parser;
  std::string_view chunk;
  while (true) {
    if (chunk.empty()) {
      TQ_TRY(chunk, next_stream_chunk(reply, redactor));
    }
    TQ_TRY(const auto event, parser.feed(chunk));
    if (!event) continue;
    TQ_TRY(Incoming incoming, classify_text(*event, "an event", id, redactor));
    if (auto* response = std::get_if<Response>(&incoming)) return std::move(response->outcome);
    if (const auto* asked = std::get_if<ServerRequest>(&incoming)) send_reply(asked->reply);
  }
}

std::string redirect_target(const HttpResponse& reply, const tq_base::Url& endpoint, const Redactor& redactor) {
  const std::string_view location = header_text(reply, "location");
  const auto target = location.empty() ? std::nullopt : endpoint.resolve(location);
  return target && !target->host().empty() ? redactor.clean(target->host()) : "another address";
}

std::string describe_refusal(HttpResponse& reply, const tq_base::Url& endpoint, const Redactor& redactor) {
  const int status = reply.status();
  if (status >= 300 && status <= 399) {
    return std::format(
        "answered with a redirect (HTTP {}) to {}; redirects are not followed, so register the final address instead",
        status, redirect_target(reply, endpoint, redactor));
  }
  if (status == 401 || status == 403) {
    return std::format("requires authorization (HTTP {}); this client has no credentials it accepts", status);
  }
  const std::string body = redactor.clean(tq_base::to_utf8_lossy(reply.read_body_start(kErrorBodyBytes).value_or("")));
  return std::format("returned HTTP {} ({}){}{}", status,
                     tq_security::reason_phrase(status).value_or("unexpected status"), body.empty() ? "" : ": ", body);
}

}  // namespace

McpResult<Json> HttpReplyReader::read_rpc_response(HttpResponse& reply, std::uint64_t id,
                                                   const SendReply& send_reply) const {
  using tq_base::ascii::starts_with_ignoring_case;
  const std::string_view type = header_text(reply, "content-type");
  if (starts_with_ignoring_case(type, "application/json")) return response_in_json(reply, id, redactor);
  if (starts_with_ignoring_case(type, "text/event-stream")) return response_in_stream(reply, id, redactor, send_reply);

  // Clean first: in lower case a secret would no longer be found.
  const std::string shown = std::format("Content-Type '{}'", tq_base::ascii::lowercased(redactor.clean(type)));
  return fail(McpError::Transport,
              std::format("{} answered with {}, which is not an MCP reply; check that the address is an MCP endpoint",
                          display_text, type.empty() ? "no Content-Type" : shown));
}

McpResult<void> HttpReplyReader::ensure_success(HttpResponse& reply) const {
  if (reply.is_success()) return {};
  return fail(McpError::Transport,
              std::format("MCP server at {} {}", display_text, describe_refusal(reply, endpoint, redactor)));
}

McpError HttpReplyReader::send_error(const HttpError& error) const {
  std::string_view what = "request failed";
  if (error.is_connect()) what = "could not connect";
  if (error.is_timeout()) what = "timed out";
  return transport_error(error,
                         std::format("MCP server at {} {}: {}", display_text, what, redactor.clean(error.to_string())));
}

McpResult<std::optional<std::string>> session_id_of(const HttpResponse& reply) {
  const auto id = reply.header("mcp-session-id");
  if (!id) return std::nullopt;
  if (id->empty() || !std::ranges::all_of(*id, is_visible_ascii)) {
    return fail(McpError::Transport, "MCP server sent an Mcp-Session-Id that is not visible ASCII");
  }
  return std::string(*id);
}

}  // namespace tq_mcp
