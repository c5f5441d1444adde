#include "protocol/session.hpp"

#include "protocol/methods.hpp"
#include "tq_base/unicode.hpp"
#include "tq_mcp/jsonrpc.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;

bool is_id(const Json& id) { return id.is_string() || id.is_integer(); }

bool is_response(const Json& message) {
  return !message.find("method") && (message.find("result") || message.find("error"));
}

bool is_request_or_notification(const Json& message) {
  return message["jsonrpc"].as_string() == "2.0" && message["method"].is_string() &&
         (!message.find("id") || is_id(message["id"]));
}

}  // namespace

void ServerSession::receive(std::string_view line) {
  if (tq_base::is_blank(line)) return;
  auto message = Json::parse(line);
  if (!message) return reject(rpc_code::kParseError, "parse error: " + message.error().message);
  // We ask nothing, and answering an answer could go back and forth for ever.
  if (is_response(*message)) return;
  const Json& id = (*message)["id"];
  if (!is_request_or_notification(*message)) {
    return reply(is_id(id) ? id : Json(), rpc_failure(rpc_code::kInvalidRequest, "invalid request"));
  }
  if (id.is_null()) return receive_notification(*(*message)["method"].as_string(), (*message)["params"]);
  receive_request(std::move(*message));
}

void ServerSession::reject(std::int64_t code, std::string_view reason, const Json& id) {
  reply(is_id(id) ? id : Json(), rpc_failure(code, std::string(reason)));
}

void ServerSession::abandon() {
  for (auto& [id, stop] : *waiting_.lock()) stop.request_stop();
}

void ServerSession::receive_notification(std::string_view method, const Json& params) {
  if (method == "notifications/cancelled") cancel(params["requestId"]);
}

void ServerSession::receive_request(Json request) {
  const Json& id = request["id"];
  const std::string_view method = *request["method"].as_string();
  if (method == "initialize") return initialize(request);
  if (method == "ping") return reply(id, Json::object());
  if (!version_) return reply(id, rpc_failure(rpc_code::kInvalidRequest, "the session is not initialized"));
  std::stop_source stop;
  waiting_.lock()->emplace(id.dump(), stop);
  workers_.post([this, request = std::move(request), stop = stop.get_token()] { run(request, stop); });
}

void ServerSession::initialize(const Json& request) {
  const auto version = negotiate_version(request["params"]);
  if (!version) return reply(request["id"], std::unexpected(version.error()));
  reply(request["id"], initialize_result(handler_.get_info(), *version));
  if (can_write_) version_ = *version;
}

void ServerSession::run(const Json& request, const std::stop_token& stop) {
  const Json& id = request["id"];
  if (!waiting_.lock()->contains(id.dump())) return;
  RpcResult<Json> outcome;
  try {
    outcome = answer_request(handler_, *request["method"].as_string(), request["params"], stop);
  } catch (const std::exception& exception) {
    outcome = rpc_failure(rpc_code::kInternalError, exception.what());
  }
  if (settle(id)) reply(id, std::move(outcome));
}

bool ServerSession::settle(const Json& id) { return !waiting_.lock()->extract(id.dump()).empty(); }

void ServerSession::cancel(const Json& id) {
  if (auto cancelled = waiting_.lock()->extract(id.dump())) cancelled.mapped().request_stop();
}

void ServerSession::reply(const Json& id, RpcResult<Json> outcome) {
  const Json message = outcome ? result_message(id, std::move(*outcome))
                               : error_message(id, outcome.error().code, outcome.error().message);
  const std::string line = message.dump() + '\n';
  if (!output_.lock()->write_all(line)) can_write_ = false;
}

}  // namespace tq_mcp
