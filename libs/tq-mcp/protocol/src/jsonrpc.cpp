#include "tq_mcp/jsonrpc.hpp"

namespace tq_mcp {

using tq_base::Json;

constexpr std::string_view kVersion = "2.0";

Json request_message(std::uint64_t id, std::string_view method, const std::optional<Json>& params) {
  Json request = Json::object({{"id", id}, {"jsonrpc", kVersion}, {"method", method}});
  if (params) request.set("params", params->sorted());
  return request;
}

Json notification_message(std::string_view method) { return Json::object({{"jsonrpc", kVersion}, {"method", method}}); }

Json result_message(Json id, Json result) {
  return Json::object({{"id", std::move(id)}, {"jsonrpc", kVersion}, {"result", std::move(result)}});
}

Json error_message(Json id, std::int64_t code, std::string_view message) {
  const Json error = Json::object({{"code", code}, {"message", message}});
  return Json::object({{"error", error}, {"id", std::move(id)}, {"jsonrpc", kVersion}});
}

}  // namespace tq_mcp
