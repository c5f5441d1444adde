#include "protocol/session.hpp"

#include <algorithm>
#include <format>

#include "protocol/leading_id.hpp"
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

/// Counted as the reader counts them.
std::size_t values_in(const Json& value) {
  std::size_t count = 1;
  for (const Json& item : value.items()) count += values_in(item);
  for (const tq_base::JsonMember& member : value.members()) count += 1 + values_in(member.value);
  return count;
}

/// A request of the revisions without a handshake says its version.
bool is_modern(const Json& request) { return request["params"]["_meta"].find(kVersionKey) != nullptr; }

}  // namespace

void ServerSession::receive(std::string_view line) {
  if (tq_base::is_blank(line)) return;
  auto message = Json::parse(line, kMaxRequestValues);
  if (!message) return reject_unread(line, message.error());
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

void ServerSession::reject_unread(std::string_view line, const tq_base::JsonError& error) {
  if (!error.too_many_values) return reject(rpc_code::kParseError, "parse error: " + error.message);
  reject(rpc_code::kInvalidRequest, std::format("message has more than {} values", kMaxRequestValues),
         leading_id(line).value_or(nullptr));
}

void ServerSession::abandon() {
  for (auto& [id, waiting] : waiting_.lock()->requests) waiting.stop.request_stop();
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
  const auto entry = enqueue(id, bytes, values_in(request));
  if (!entry) return;
  const std::stop_token stop = (*entry)->second.stop.get_token();
  workers_.post([this, request = std::move(request), era, entry = *entry, stop]() mutable {
    run(std::move(request), era, entry, stop);
  });
}

std::optional<ServerSession::Requests::iterator> ServerSession::enqueue(const Json& id, std::size_t bytes,
                                                                        std::size_t values) {
  {
    const auto waiting = waiting_.lock();
    const bool has_room = waiting->requests.empty() ||
                          (waiting->requests.size() < kMaxWaitingRequests &&
                           waiting->bytes + bytes <= kMaxWaitingBytes && waiting->values + values <= kMaxWaitingValues);
    if (has_room) {
      waiting->bytes += bytes;
      waiting->values += values;
      return waiting->requests.emplace(id.dump(), Request{.bytes = bytes, .values = values});
    }
  }
  reply(id, rpc_failure(rpc_code::kInternalError,
                        std::format("the server is busy: send this request again once an earlier one is answered "
                                    "(at most {} requests, {} bytes or {} values wait)",
                                    kMaxWaitingRequests, kMaxWaitingBytes, kMaxWaitingValues)));
  return std::nullopt;
}

void ServerSession::initialize(const Json& request) {
  const auto version = negotiate_version(request["params"]);
  if (!version) return reply(request["id"], std::unexpected(version.error()));
  reply(request["id"], initialize_result(handler_.get_info(), *version));
  if (can_write_) version_ = *version;
}

void ServerSession::run(Json request, Era era, Requests::iterator entry, const std::stop_token& stop) {
  const Json id = request["id"];
  const bool cancelled = [&] {
    const auto waiting = waiting_.lock();
    return entry->second.cancelled;
  }();
  RpcResult<Json> outcome;
  if (!cancelled) {
    try {
      outcome = answer_request(handler_, *request["method"].as_string(), request["params"], stop, era);
    } catch (const std::exception& exception) {
      outcome = rpc_failure(rpc_code::kInternalError, exception.what());
    }
  }
  // Let go of the message before it stops counting, and before a reply that may wait for the client.
  request = Json();
  if (settle(entry)) reply(id, std::move(outcome));
}

bool ServerSession::settle(Requests::iterator entry) {
  const auto waiting = waiting_.lock();
  const bool answered = !entry->second.cancelled;
  waiting->bytes -= entry->second.bytes;
  waiting->values -= entry->second.values;
  waiting->requests.erase(entry);
  return answered;
}

void ServerSession::cancel(const Json& id) {
  const auto waiting = waiting_.lock();
  auto [first, end] = waiting->requests.equal_range(id.dump());
  const auto live = std::find_if(first, end, [](const auto& entry) { return !entry.second.cancelled; });
  if (live == end) return;
  live->second.cancelled = true;
  live->second.stop.request_stop();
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
