#include "protocol/methods.hpp"

#include <algorithm>
#include <format>

#include "tq_mcp/jsonrpc.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;
using tq_base::to_json;

/// What we list never changes while the process runs, and is the same for every user.
constexpr std::int64_t kFixedListTtlMs = 60 * 60 * 1000;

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

RpcResult<Json> read_resource(const ServerHandler& handler, const Json& params, Era era) {
  TQ_TRY(const std::string_view uri, text_parameter(params, "uri"));
  auto content = handler.read_resource(uri);
  // The newer revisions took back the code of their own for an unknown resource.
  if (!content && era == Era::Modern && content.error().code == rpc_code::kResourceNotFound) {
    content.error().code = rpc_code::kInvalidParams;
  }
  if (!content) return std::unexpected(std::move(content.error()));
  Json result = Json::object({{"contents", Json::array({to_json(*content)})}});
  // Read afresh each time, and the user's own.
  if (era == Era::Modern) {
    result.set("ttlMs", 0);
    result.set("cacheScope", "private");
  }
  return result;
}

/// We give out no cursor, so any that is given is not ours.
RpcResult<void> check_no_cursor(const Json& params) {
  if (params["cursor"].is_null()) return {};
  return rpc_failure(rpc_code::kInvalidParams, "invalid cursor: this server lists everything on one page");
}

RpcResult<Json> fixed_list(const Json& params, std::string_view key, Json items, Era era) {
  TQ_CHECK(check_no_cursor(params));
  Json result = Json::object({{std::string(key), std::move(items)}});
  if (era == Era::Modern) {
    result.set("ttlMs", kFixedListTtlMs);
    result.set("cacheScope", "public");
  }
  return result;
}

Json capabilities() { return Json::object({{"resources", Json::object()}, {"tools", Json::object()}}); }

Json discover_result(const ServerInfo& info) {
  return Json::object({{"supportedVersions", served_versions()},
                       {"capabilities", capabilities()},
                       {"instructions", info.instructions},
                       {"ttlMs", kFixedListTtlMs},
                       {"cacheScope", "public"}});
}

RpcResult<Json> answer_any(const ServerHandler& handler, std::string_view method, const Json& params,
                           std::stop_token stop, Era era) {
  if (method == "tools/list") return fixed_list(params, "tools", to_json(handler.list_tools()), era);
  if (method == "tools/call") return call_tool(handler, params, std::move(stop));
  if (method == "resources/list") return fixed_list(params, "resources", to_json(handler.resource_descriptors()), era);
  if (method == "resources/read") return read_resource(handler, params, era);
  if (method == "resources/templates/list") return fixed_list(params, "resourceTemplates", Json::array(), era);
  if (method == "server/discover" && era == Era::Modern) return discover_result(handler.get_info());
  return rpc_failure(rpc_code::kMethodNotFound,
                     std::format("Method not found: this server has no method `{}`", method));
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
                       {"capabilities", capabilities()},
                       {"serverInfo", Json::object({{"name", info.name}, {"version", info.version}})},
                       {"instructions", info.instructions}});
}

Json served_versions() {
  Json versions = Json::array();
  for (const std::string_view version : kModernVersions) versions.push_back(version);
  for (const std::string_view version : kProtocolVersions) versions.push_back(version);
  return versions;
}

std::optional<RpcError> modern_envelope_fault(const Json& meta) {
  const std::optional<std::string_view> version = meta[kVersionKey].as_string();
  if (!version) {
    return RpcError{rpc_code::kInvalidParams, std::format("`_meta` must give `{}` as a string", kVersionKey)};
  }
  if (!std::ranges::contains(kModernVersions, *version)) {
    return RpcError{kUnsupportedVersion, "Unsupported protocol version",
                    Json::object({{"supported", served_versions()}, {"requested", *version}})};
  }
  if (!meta[kCapabilitiesKey].is_object()) {
    return RpcError{rpc_code::kInvalidParams, std::format("`_meta` must give `{}` as an object", kCapabilitiesKey)};
  }
  return std::nullopt;
}

RpcResult<Json> answer_request(const ServerHandler& handler, std::string_view method, const Json& params,
                               std::stop_token stop, Era era) {
  TQ_TRY(Json result, answer_any(handler, method, params, std::move(stop), era));
  if (era == Era::Modern) {
    const ServerInfo info = handler.get_info();
    result.set("resultType", "complete");
    result.set("_meta", Json::object({{"io.modelcontextprotocol/serverInfo",
                                       Json::object({{"name", info.name}, {"version", info.version}})}}));
  }
  return result;
}

}  // namespace tq_mcp
