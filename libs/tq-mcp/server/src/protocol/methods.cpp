#include "protocol/methods.hpp"

#include <algorithm>
#include <format>

#include "tq_mcp/jsonrpc.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;
using tq_base::to_json;

/// Only the server speaks it. It has no error code of its own for an unknown resource.
constexpr std::string_view kNewestVersion = "2026-07-28";

RpcResult<std::string_view> text_parameter(const Json& params, std::string_view key) {
  if (const auto text = params[key].as_string()) return *text;
  return rpc_failure(rpc_code::kInvalidParams, std::format("`{}` must be a string", key));
}

RpcResult<Json> call_tool(const ServerHandler& handler, const Json& params) {
  TQ_TRY(const std::string_view name, text_parameter(params, "name"));
  const Json none = Json::object();
  const Json& arguments = params["arguments"].is_null() ? none : params["arguments"];
  if (!arguments.is_object()) return rpc_failure(rpc_code::kInvalidParams, "`arguments` must be an object");
  return handler.call_tool(name, arguments).transform(to_json<CallToolResult>);
}

RpcResult<Json> read_resource(const ServerHandler& handler, std::string_view version, const Json& params) {
  TQ_TRY(const std::string_view uri, text_parameter(params, "uri"));
  const RpcResult<ResourceText> content = handler.read_resource(uri);
  if (content) return Json::object({{"contents", Json::array({to_json(*content)})}});
  const auto& [code, message] = content.error();
  const bool code_is_retired = code == rpc_code::kResourceNotFound && version >= kNewestVersion;
  return rpc_failure(code_is_retired ? rpc_code::kInvalidParams : code, message);
}

}  // namespace

RpcResult<std::string_view> negotiate_version(const Json& initialize_params) {
  TQ_TRY(const std::string_view asked, text_parameter(initialize_params, "protocolVersion"));
  const auto known = std::ranges::find(kProtocolVersions, asked);
  return known == kProtocolVersions.end() ? kNewestVersion : *known;
}

Json initialize_result(const ServerInfo& info, std::string_view version) {
  return Json::object({{"protocolVersion", version},
                       {"capabilities", Json::object({{"resources", Json::object()}, {"tools", Json::object()}})},
                       {"serverInfo", Json::object({{"name", info.name}, {"version", info.version}})},
                       {"instructions", info.instructions}});
}

RpcResult<Json> answer_request(const ServerHandler& handler, std::string_view version, std::string_view method,
                               const Json& params) {
  if (method == "tools/list") return Json::object({{"tools", to_json(handler.list_tools())}});
  if (method == "tools/call") return call_tool(handler, params);
  if (method == "resources/list") return Json::object({{"resources", to_json(handler.resource_descriptors())}});
  if (method == "resources/read") return read_resource(handler, version, params);
  if (method == "resources/templates/list") return Json::object({{"resourceTemplates", Json::array()}});
  return rpc_failure(rpc_code::kMethodNotFound, std::string(method));
}

}  // namespace tq_mcp
