#include "protocol/methods.hpp"

#include <algorithm>
#include <format>

#include "tq_mcp/jsonrpc.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;
using tq_base::to_json;

RpcResult<std::string_view> text_parameter(const Json& params, std::string_view key) {
  if (const auto text = params[key].as_string()) return *text;
  return rpc_failure(rpc_code::kInvalidParams, std::format("`{}` must be a string", key));
}

RpcResult<Json> call_tool(const ServerHandler& handler, const Json& params, std::stop_token stop) {
  TQ_TRY(const std::string_view name, text_parameter(params, "name"));
  const Json none = Json::object();
  const Json& arguments = params["arguments"].is_null() ? none : params["arguments"];
  if (!arguments.is_object()) return rpc_failure(rpc_code::kInvalidParams, "`arguments` must be an object");
  return handler.call_tool(name, arguments, std::move(stop)).transform(to_json<CallToolResult>);
}

RpcResult<Json> read_resource(const ServerHandler& handler, const Json& params) {
  TQ_TRY(const std::string_view uri, text_parameter(params, "uri"));
  TQ_TRY(const ResourceText content, handler.read_resource(uri));
  return Json::object({{"contents", Json::array({to_json(content)})}});
}

/// We give out no cursor, so any that is given is not ours.
RpcResult<void> check_no_cursor(const Json& params) {
  if (params["cursor"].is_null()) return {};
  return rpc_failure(rpc_code::kInvalidParams, "invalid cursor: this server lists everything on one page");
}

}  // namespace

RpcResult<std::string_view> negotiate_version(const Json& initialize_params) {
  TQ_TRY(const std::string_view asked, text_parameter(initialize_params, "protocolVersion"));
  const auto known = std::ranges::find(kProtocolVersions, asked);
  // Newer revisions have no handshake, so a client that asks for one in a handshake gets the newest that has one.
  return known == kProtocolVersions.end() ? kProtocolVersions.front() : *known;
}

Json initialize_result(const ServerInfo& info, std::string_view version) {
  return Json::object({{"protocolVersion", version},
                       {"capabilities", Json::object({{"resources", Json::object()}, {"tools", Json::object()}})},
                       {"serverInfo", Json::object({{"name", info.name}, {"version", info.version}})},
                       {"instructions", info.instructions}});
}

RpcResult<Json> answer_request(const ServerHandler& handler, std::string_view method, const Json& params,
                               std::stop_token stop) {
  if (method == "tools/list") {
    TQ_CHECK(check_no_cursor(params));
    return Json::object({{"tools", to_json(handler.list_tools())}});
  }
  if (method == "tools/call") return call_tool(handler, params, std::move(stop));
  if (method == "resources/list") {
    TQ_CHECK(check_no_cursor(params));
    return Json::object({{"resources", to_json(handler.resource_descriptors())}});
  }
  if (method == "resources/read") return read_resource(handler, params);
  if (method == "resources/templates/list") return Json::object({{"resourceTemplates", Json::array()}});
  return rpc_failure(rpc_code::kMethodNotFound,
                     std::format("Method not found: this server has no method `{}`", method));
}

}  // namespace tq_mcp
