#include "protocol/session.hpp"

#include <format>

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

/// A request of the revisions without a handshake says its version.
bool is_modern(const Json& request) { return request["params"]["_meta"].find(kVersionKey) != nullptr; }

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
  receive_request(std::move(*message), line.size());
}

void ServerSession::reject(std::int64_t code, std::string_view reason, const Json& id) {
  reply(is_id(id) ? id : Json(), rpc_failure(code, std::string(reason)));
}

void ServerSession::abandon() {
  for (auto& [id, waiting] : waiting_.lock()->requests) waiting.first.request_stop();
}

void ServerSession::receive_notification(std::string_view method, const Json& params) {
  if (method == "notifications/cancelled") cancel(params["requestId"]);
}

void ServerSession::receive_request(Json request, std::size_t bytes) {
  const Json& id = request["id"];
  const std::string_view method = *request["method"].as_string();
  Era era = Era::Legacy;
  if (is_modern(request)) {
    if (auto fault = modern_envelope_fault(request["params"]["_meta"])) return reply(id, std::unexpected(*fault));
    era = Era::Modern;
    served_modern_ = true;
  } else {
    if (method == "initialize") return initialize(request);
    if (method == "ping") return reply(id, Json::object());
    if (!version_) return reply(id, rpc_failure(rpc_code::kInvalidRequest, "the session is not initialized"));
  }
  std::stop_source stop;
  if (!enqueue(id, bytes, stop)) return;
  workers_.post([this, request = std::move(request), era, stop = stop.get_token()] { run(request, era, stop); });
}

bool ServerSession::enqueue(const Json& id, std::size_t bytes, std::stop_source stop) {
  {
    const auto waiting = waiting_.lock();
    const bool has_room = waiting->requests.empty() || (waiting->requests.size() < kMaxWaitingRequests &&
                                                        waiting->bytes + bytes <= kMaxWaitingBytes);
    if (has_room) {
      waiting->requests.emplace(id.dump(), std::pair(std::move(stop), bytes));
      waiting->bytes += bytes;
      return true;
    }
  }
  reply(id, rpc_failure(rpc_code::kInternalError,
                        std::format("the server is busy: send this request again once an earlier one is answered "
                                    "(at most {} requests or {} bytes wait)",
                                    kMaxWaitingRequests, kMaxWaitingBytes)));
  return false;
}

void ServerSession::initialize(const Json& request) {
  const auto version = negotiate_version(request["params"]);
  if (!version) return reply(request["id"], std::unexpected(version.error()));
  reply(request["id"], initialize_result(handler_.get_info(), *version));
  if (can_write_) version_ = *version;
}

void ServerSession::run(const Json& request, Era era, const std::stop_token& stop) {
  const Json& id = request["id"];
  if (!waiting_.lock()->requests.contains(id.dump())) return;
  RpcResult<Json> outcome;
  try {
    outcome = answer_request(handler_, *request["method"].as_string(), request["params"], stop, era);
  } catch (const std::exception& exception) {
    outcome = rpc_failure(rpc_code::kInternalError, exception.what());
  }
  if (settle(id)) reply(id, std::move(outcome));
}

bool ServerSession::settle(const Json& id) {
  const auto waiting = waiting_.lock();
  auto settled = waiting->requests.extract(id.dump());
  if (settled.empty()) return false;
  waiting->bytes -= settled.mapped().second;
  return true;
}

void ServerSession::cancel(const Json& id) {
  const auto waiting = waiting_.lock();
  if (auto cancelled = waiting->requests.extract(id.dump())) {
    waiting->bytes -= cancelled.mapped().second;
    cancelled.mapped().first.request_stop();
  }
}

void ServerSession::reply(const Json& id, RpcResult<Json> outcome) {
  Json message;
  if (outcome) {
    message = result_message(id, std::move(*outcome));
  } else {
    message = error_message(id, outcome.error().code, outcome.error().message);
    if (!outcome.error().data.is_null()) {
      Json error = message["error"];
      error.set("data", std::move(outcome.error().data));
      message.set("error", error.sorted());
    }
  }
  const std::string line = message.dump() + '\n';
  if (!output_.lock()->write_all(line)) can_write_ = false;
}

}  // namespace tq_mcp
