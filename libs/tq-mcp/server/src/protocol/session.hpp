#pragma once

#include <atomic>
#include <optional>
#include <set>

#include "tq_base/files.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/worker_pool.hpp"
#include "tq_mcp/server/handler.hpp"

namespace tq_mcp {

/// The server's end of one connection. One thread feeds it; destroying it waits for the answers that are due.
class ServerSession {
 public:
  ServerSession(const ServerHandler& handler, tq_base::FileDescriptor output)
      : handler_(handler), output_(std::move(output)) {}

  void receive(std::string_view line);
  /// Answers a message whose id is not known.
  void reject(std::int64_t code, std::string_view reason);

  bool is_initialized() const { return version_.has_value(); }
  bool can_write() const { return can_write_; }

 private:
  static constexpr std::size_t kWorkers = 4;

  void receive_notification(std::string_view method, const tq_base::Json& params);
  void receive_request(tq_base::Json request);
  void initialize(const tq_base::Json& request);
  void run(const tq_base::Json& request, std::string_view version);
  /// False when the request is not waiting for an answer.
  bool settle(const tq_base::Json& id);
  void reply(const tq_base::Json& id, RpcResult<tq_base::Json> outcome);

  const ServerHandler& handler_;
  tq_base::Guarded<tq_base::FileDescriptor> output_;
  std::atomic<bool> can_write_ = true;
  std::optional<std::string_view> version_;
  /// The ids, as JSON text, of the requests that are neither answered nor cancelled.
  tq_base::Guarded<std::multiset<std::string>> waiting_;
  tq_base::WorkerPool workers_{kWorkers};
};

}  // namespace tq_mcp
