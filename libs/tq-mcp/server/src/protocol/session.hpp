#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <stop_token>

#include "tq_base/files.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/worker_pool.hpp"
#include "tq_mcp/server/handler.hpp"

namespace tq_mcp {

/// The server's end of one connection. One thread feeds it; destroying it waits for the requests that are running.
class ServerSession {
 public:
  ServerSession(const ServerHandler& handler, tq_base::FileDescriptor output)
      : handler_(handler), output_(std::move(output)) {}

  void receive(std::string_view line);
  /// Answers a message whose id is not known, or is only `id`.
  void reject(std::int64_t code, std::string_view reason, const tq_base::Json& id = nullptr);
  /// Stops the work of every request that has not been answered; they may then be answered with an error.
  void abandon();

  bool is_initialized() const { return version_.has_value(); }
  bool can_write() const { return can_write_; }

 private:
  static constexpr std::size_t kWorkers = 4;

  void receive_notification(std::string_view method, const tq_base::Json& params);
  void receive_request(tq_base::Json request);
  void initialize(const tq_base::Json& request);
  void run(const tq_base::Json& request, const std::stop_token& stop);
  /// False when the request is not waiting for an answer.
  bool settle(const tq_base::Json& id);
  /// Settles the request, and stops its work.
  void cancel(const tq_base::Json& id);
  void reply(const tq_base::Json& id, RpcResult<tq_base::Json> outcome);

  const ServerHandler& handler_;
  tq_base::Guarded<tq_base::FileDescriptor> output_;
  std::atomic<bool> can_write_ = true;
  std::optional<std::string_view> version_;
  /// The requests that are neither answered nor cancelled, by id as JSON text, with what stops each one's work.
  tq_base::Guarded<std::multimap<std::string, std::stop_source>> waiting_;
  tq_base::WorkerPool workers_{kWorkers};
};

}  // namespace tq_mcp
