#include "target.hpp"
#include "tq_base/unicode.hpp"
#include "tq_mcp/tool_calls.hpp"
#include "transport/messages.hpp"
#include "transport/redactor.hpp"
#include "transport/sse_parser.hpp"
#include "transport/stderr_tail.hpp"

namespace tq_fuzz {
namespace {

using namespace tq_mcp;

constexpr std::string_view kSecret = "hunter2-token";

void require_fit_to_show(std::string_view text) { require(tq_base::is_valid_utf8(text) && !text.contains(kSecret)); }

void require_fit_error(const auto& result) {
  if (!result) require_fit_to_show(result.error().to_string());
}

void read_message(std::string_view text, const Redactor& redactor) {
  const auto incoming = classify_text(text, "a message", 1, redactor);
  if (!incoming) return require_fit_error(incoming);
  const auto* response = std::get_if<Response>(&*incoming);
  if (!response) return;
  if (!response->outcome) return require_fit_error(response->outcome);

  const tq_base::Json& result = *response->outcome;
  require_fit_error(negotiated_version(result, redactor));
  require_fit_error(parse_call_result(result, redactor));
  require_fit_error(parse_tools_page(result, redactor));
  static_cast<void>(validate_tool_arguments(result["tools"][0]["inputSchema"], result["arguments"]));
  require(tq_base::is_valid_utf8(format_sanitized_args_preview(result)));
}

std::vector<std::string> events_of(std::string_view stream, std::size_t chunk_bytes) {
  SseParser parser;
  std::vector<std::string> events;
  for (std::size_t at = 0; at < stream.size(); at += chunk_bytes) {
    std::string_view chunk = stream.substr(at, chunk_bytes);
    while (auto event = parser.feed(chunk).value()) events.push_back(std::move(*event));
  }
  return events;
}

/// The input serves as a line, as an event stream and as a server's standard error.
void read_server(std::string_view input) {
  const Redactor redactor({kSecret});
  read_message(input, redactor);

  const auto events = events_of(input, input.size());
  require(events == events_of(input, 1 + input.size() % 5));
  for (const std::string& event : events) read_message(event, redactor);

  StderrTail tail;
  tail.append(input);
  require_fit_to_show(tail.text(redactor));
}

}  // namespace

Target mcp_target() {
  return {
      "mcp",
      read_server,
      {R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18"}})",
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"bad hunter2-token"}})",
       R"({"jsonrpc":"2.0","id":"a","method":"ping"})",
       R"({"id":1,"result":{"content":[{"type":"text","text":"hi"},{"type":"image","data":"","mimeType":"a"}],"isError":true}})",
       R"({"id":1,"result":{"nextCursor":"2","arguments":{"a":3,"b":"x"},"tools":[{"name":"sum","annotations":{"readOnlyHint":true},)"
       R"("inputSchema":{"type":"object","required":["a"],"additionalProperties":false,"properties":)"
       R"({"a":{"type":["integer"],"minimum":1,"maximum":9.5},"b":{"enum":["x"],"maxLength":3}}}}]}})",
       ": hello\r\nevent: message\r\ndata: {\"id\":1,\ndata: \"result\":{}}\r\n\r\ndata: x\n\n"}};
}

}  // namespace tq_fuzz
