#include "transport/rpc_connector.hpp"

#include <format>

#include "tq_base/either_stop.hpp"
#include "transport/messages.hpp"

namespace tq_mcp {

using tq_base::Json;
using tq_base::WaitLimit;

constexpr int kMaxPages = 50;

std::string format_duration(std::chrono::nanoseconds span) {
  const auto nanoseconds = static_cast<double>(span.count());
  for (const auto& [size, unit] : {std::pair{1e9, "s"}, {1e6, "ms"}, {1e3, "µs"}}) {
    if (nanoseconds >= size) return std::format("{}{}", nanoseconds / size, unit);
  }
  return std::format("{}ns", span.count());
}

McpResult<std::vector<Tool>> JsonRpcConnector::list_tools(std::stop_token stop) {
  const auto allowed = timeouts_.initialize + timeouts_.list;
  RpcCall call{.method = "tools/list", .timeout = timeouts_.list, .limit = WaitLimit::within(allowed, std::move(stop))};
  std::vector<Tool> tools;
  std::optional<std::string> cursor;
  for (int pages = 0; pages < kMaxPages; ++pages) {
    if (pages > 0 && std::chrono::steady_clock::now() >= call.limit.deadline) {
      return fail(McpError::Timeout,
                  std::format("MCP server {} did not finish listing its tools within {} ({} pages received)",
                              display_text_, format_duration(allowed), pages));
    }
    TQ_TRY(const Json result, rpc(call));
    TQ_TRY(const auto page, parse_tools_page(result, redactor_));
    tools.append_range(page.tools);
    if (!page.next_cursor || page.next_cursor == cursor) return tools;
    cursor = page.next_cursor;
    call.params = Json::object({{"cursor", *cursor}});
  }
  return fail(McpError::Transport, std::format("MCP server kept paginating tools/list beyond {} pages", kMaxPages));
}

McpResult<CallToolResult> JsonRpcConnector::call_tool(std::string_view name, const Json& arguments,
                                                      std::stop_token stop) {
  TQ_TRY(const Json result, rpc({.method = "tools/call",
                                 .params = Json::object({{"name", name}, {"arguments", arguments}}),
                                 .timeout = timeouts_.call,
                                 .limit = WaitLimit::within(timeouts_.initialize + timeouts_.call, std::move(stop))}));
  return parse_call_result(result, redactor_);
}

void JsonRpcConnector::disconnect() {
  link_.disconnect();
  close_session();
}

void JsonRpcConnector::retire() {
  link_.retire();
  close_session();
}

McpResult<Json> JsonRpcConnector::rpc(RpcCall call) {
  const auto link = link_.subscribe();
  if (!link) {
    return fail(McpError::Transport,
                std::format("MCP server {} was removed or replaced; nothing was sent", display_text_));
  }
  const tq_base::EitherStop either(*link, call.limit.stop);
  call.limit.stop = either.token();
  auto result = exchange(call);
  if (result || !call.limit.stop.stop_requested()) return result;
  return fail(McpError::Transport, std::format("the connection to MCP server {} was closed before '{}' finished; if it "
                                               "had already been sent, whether it completed is unknown",
                                               display_text_, call.method));
}

std::unexpected<McpError> JsonRpcConnector::not_sent_error(std::string_view method) const {
  return fail(McpError::Timeout, std::format("MCP server {} was still busy with an earlier request; '{}' was not sent",
                                             display_text_, method));
}

}  // namespace tq_mcp
