#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <stop_token>

#include "protocol/methods.hpp"
#include "tq_base/files.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/worker_pool.hpp"
#include "tq_mcp/server/handler.hpp"
#include "tq_mcp/server/serve.hpp"

namespace tq_mcp {

/// The server's end of one connection. One thread feeds it; destroying it waits for the requests that are running.
/// A request that carries its version is served on its own, whatever came before it; the others need a handshake.
class ServerSession {
 public:
  /// Past any, a request is answered at once with an error: what waits is held in memory, a tree of values.
  static constexpr std::size_t kMaxWaitingRequests = 64;
  static constexpr std::size_t kMaxWaitingBytes = 16 * 1024 * 1024;
  static constexpr std::size_t kMaxWaitingValues = kMaxRequestValues;

  ServerSession(const ServerHandler& handler, tq_base::FileDescriptor output)
      : handler_(handler), output_(std::move(output)) {}

  void receive(std::string_view line);
  /// Answers a message whose id is not known, or is only `id`.
  void reject(std::int64_t code, std::string_view reason, const tq_base::Json& id = nullptr);
  /// Stops the work of every request that has not been answered, also of those not yet started; they may then be
  /// answered with an error.
  void abandon();

  /// Whether a client has been served: after a handshake, or one request that carried its version.
  bool is_initialized() const { return version_.has_value() || served_modern_; }
  bool can_write() const { return can_write_; }

 private:
  static constexpr std::size_t kWorkers = 4;

  void receive_notification(std::string_view method, const tq_base::Json& params);
  void receive_request(tq_base::Json request, std::size_t bytes);
  /// One refused for its size is answered as an overlong one is, under the id at its start.
  void reject_unread(std::string_view line, const tq_base::JsonError& error);
  void initialize(const tq_base::Json& request);
  struct Request {
    std::stop_source stop;
    /// The length of its message, and how many values it holds.
    std::size_t bytes = 0;
    std::size_t values = 0;
    /// It gets no answer, but it holds its message until its task lets go of it.
    bool cancelled = false;
  };
  /// By id as JSON text. A request leaves only when its task lets go of it: a cancelled one that waits for a worker
  /// still holds its whole message.
  using Requests = std::multimap<std::string, Request>;

  struct Waiting {
    Requests requests;
    std::size_t bytes = 0;
    std::size_t values = 0;
  };

  /// Nothing, and the request is answered with an error, when too much waits already.
  std::optional<Requests::iterator> enqueue(const tq_base::Json& id, std::size_t bytes, std::size_t values);
  void run(tq_base::Json request, Era era, Requests::iterator entry, const std::stop_token& stop);
  /// Takes the request out of those waiting. False when it was cancelled and must not be answered.
  bool settle(Requests::iterator entry);
  /// The request gets no answer, and its work stops.
  void cancel(const tq_base::Json& id);
  void reply(const tq_base::Json& id, RpcResult<tq_base::Json> outcome);

  const ServerHandler& handler_;
  tq_base::Guarded<tq_base::FileDescriptor> output_;
  std::atomic<bool> can_write_ = true;
  std::optional<std::string_view> version_;
  std::atomic<bool> served_modern_ = false;
  /// The requests whose tasks have not ended.
  tq_base::Guarded<Waiting> waiting_;
  tq_base::WorkerPool workers_{kWorkers};
};

}  // namespace tq_mcp
