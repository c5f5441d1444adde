#include "transport/messages.hpp"

#include <algorithm>
#include <format>

#include "tq_base/environment.hpp"
#include "tq_base/strings.hpp"
#include "tq_mcp/jsonrpc.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;

Json reply_to_server_request(const Json& id, std::string_view method) {
  if (method == "ping") return result_message(id, Json::object());
  return error_message(id, rpc_code::kMethodNotFound, std::format("this client does not support '{}'", method));
}

McpResult<Json> outcome_of(const Json& response, const Redactor& redactor) {
  if (const Json* error = response.find("error")) {
    const std::string message = redactor.clean((*error)["message"].as_string().value_or("no message"));
    const auto code = (*error)["code"].as_i64();
    return fail(McpError::Server, code ? std::format("{} (code {})", message, *code) : message);
  }
  if (const Json* result = response.find("result")) return *result;
  return fail(McpError::Transport, "MCP response carried neither a result nor an error");
}

template <class T>
McpResult<T> read_result(const Json& json, std::string_view method, const Redactor& redactor) {
  auto value = tq_base::from_json<T>(json);
  if (value) return *std::move(value);
  return fail(McpError::Transport,
              std::format("MCP server sent an invalid {} result: {}", method, redactor.clean(value.error().message)));
}

}  // namespace

std::unexpected<McpError> too_large_error(std::string_view what) {
  return fail(McpError::Transport, std::format("MCP server sent {} larger than {} MiB", what, kMaxMessageBytes >> 20));
}

std::unexpected<McpError> too_many_values_error(std::string_view what) {
  return fail(McpError::Transport,
              std::format("MCP server sent {} of more than {} JSON values", what, kMaxMessageValues));
}

Incoming classify_message(const Json& message, std::uint64_t awaited_id, const Redactor& redactor) {
  const Json* id = message.find("id");
  if (!id) return Ignored{};
  if (const auto method = message["method"].as_string()) return ServerRequest{reply_to_server_request(*id, *method)};
  if (id->as_u64() != awaited_id) return Ignored{};
  return Response{outcome_of(message, redactor)};
}

McpResult<Incoming> classify_text(std::string_view text, std::string_view what, std::uint64_t awaited_id,
                                  const Redactor& redactor) {
  const auto message = Json::parse(text, kMaxMessageValues);
  if (message) return classify_message(*message, awaited_id, redactor);
  if (message.error().too_many_values) return too_many_values_error(what);
  return Ignored{};
}

Json initialize_params() {
  return Json::object({
      {"protocolVersion", kProtocolVersions.front()},
      {"capabilities", Json::object()},
      {"clientInfo", Json::object({{"name", "tarnwick-mcp-client"}, {"version", tq_base::product_version()}})},
  });
}

McpResult<std::string> negotiated_version(const Json& initialize_result, const Redactor& redactor) {
  const auto version = initialize_result["protocolVersion"].as_string();
  if (!version) return fail(McpError::Transport, "MCP server's initialize result is missing protocolVersion");
  if (std::ranges::contains(kProtocolVersions, *version)) return std::string(*version);
  return fail(
      McpError::Transport,
      std::format("MCP server selected protocol version '{}', which this client does not support (supported: {})",
                  redactor.clean(*version), tq_base::join(kProtocolVersions, ", ")));
}

McpResult<ToolsPage> parse_tools_page(const Json& result, const Redactor& redactor) {
  const Json* tools = result.find("tools");
  if (!tools) return fail(McpError::Transport, "MCP server's tools/list result has no 'tools' array");
  ToolsPage page;
  TQ_TRY(page.tools, read_result<std::vector<Tool>>(*tools, "tools/list", redactor));
  if (const auto cursor = result["nextCursor"].as_string(); cursor && !cursor->empty()) page.next_cursor = *cursor;
  return page;
}

McpResult<CallToolResult> parse_call_result(const Json& result, const Redactor& redactor) {
  return read_result<CallToolResult>(result, "tools/call", redactor);
}

}  // namespace tq_mcp
