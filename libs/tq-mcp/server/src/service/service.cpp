#include "tq_mcp/server/service.hpp"

#include <functional>
#include <map>

#include "service/arguments.hpp"
#include "service/input_schema.hpp"
#include "service/tools.hpp"
#include "tq_base/environment.hpp"
#include "tq_mcp/jsonrpc.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;

struct ToolRoute {
  std::string_view description;
  Json input_schema;
  std::function<ToolResult<Json>(const ToolContext&, const Json& arguments)> run;
};

template <class Params>
ToolRoute route(ToolResult<Json> (*body)(const ToolContext&, const Params&), std::string_view description) {
  const auto run = [body](const ToolContext& context, const Json& arguments) -> ToolResult<Json> {
    const auto params = ArgumentReader::read<Params>(arguments);
    if (!params) return refuse("failed to deserialize parameters: " + params.error());
    return body(context, *params);
  };
  return {description, InputSchema::of<Params>(), run};
}

const std::map<std::string_view, ToolRoute>& tool_router() {
  static const std::map<std::string_view, ToolRoute> routes{
      {"search_notes",
       route(search_notes, "Search recorded Tarnwick meeting transcripts using hybrid semantic + keyword retrieval.")},
      {"ask_notes",
       route(ask_notes,
             "Answer a question over Tarnwick meeting history with strictly verified timestamped citations.")},
      {"list_snippets", route(list_snippets, "List Tarnwick spoken snippets and their expansion templates.")},
      {"list_dictionary", route(list_dictionary, "List Tarnwick Auto-Dictionary custom vocabulary entries.")},
      {"add_dictionary_term",
       route(add_dictionary_term,
             "Add a canonical spelling and optional spoken aliases to the Tarnwick Auto-Dictionary (disabled in "
             "--read-only mode).")},
  };
  return routes;
}

}  // namespace

ServerInfo TarnwickMcpService::get_info() const {
  return {.name = std::string(kServerName),
          .version = std::string(tq_base::product_version()),
          .instructions =
              "Tarnwick local MCP server exposing meeting notes, Auto-Dictionary, spoken snippets, and recent "
              "dictation history."};
}

std::vector<Tool> TarnwickMcpService::list_tools() const {
  std::vector<Tool> tools;
  for (const auto& [name, tool] : tool_router()) {
    tools.push_back(
        {.name = std::string(name), .description = std::string(tool.description), .input_schema = tool.input_schema});
  }
  return tools;
}

RpcResult<CallToolResult> TarnwickMcpService::call_tool(std::string_view name, const Json& arguments,
                                                        std::stop_token stop) const {
  const auto tool = tool_router().find(name);
  if (tool == tool_router().end()) return rpc_failure(rpc_code::kInvalidParams, "tool not found");
  const ToolResult<Json> answer = tool->second.run({*store_, read_only_, std::move(stop)}, arguments);
  return CallToolResult::of_text(answer ? answer->dump_pretty() : answer.error().message, !answer);
}

}  // namespace tq_mcp
