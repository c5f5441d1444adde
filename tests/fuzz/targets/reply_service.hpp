#pragma once

#include <string_view>

#include "tq_base/json.hpp"
#include "tq_test/loopback_server.hpp"

namespace tq_fuzz {

/// What the service on loopback answers to one input: its first byte picks the reader and the status, and the rest is
/// the body.
struct FuzzedReply {
  std::size_t reader = 0;
  int status = 200;
  std::string_view body;

  /// Mostly a success, so that the body is read.
  static FuzzedReply of(std::string_view input, std::size_t readers);
};

/// Whether `text` holds a string of the body, when that is JSON, that is longer than a word. Our own texts might look
/// like a reply that is not JSON, and a reader quotes nothing of that.
bool quotes_body(std::string_view text, std::string_view body);

/// Providers are bound to one server's port, so `make` builds them again with every new server: a server remembers
/// all that it was asked, and is replaced now and then before that grows large.
template <class Providers>
class ReplyService {
 public:
  using Handler = tq_test::LoopbackServer::Handler;
  using Make = Providers (*)(const tq_test::LoopbackServer& server);

  explicit ReplyService(Make make) : make_(make) {}

  /// The providers for the next input.
  const Providers& next() {
    if (uses_++ % 1000 == 0) {
      providers_.reset();
      server_.reset();
      server_.emplace([this](const tq_test::WireRequest& request) { return handler_(request); });
      providers_.emplace(make_(*server_));
    }
    return *providers_;
  }

  /// Until the next answer. It is called on the server's threads.
  void answer(Handler handler) { handler_ = std::move(handler); }

 private:
  Make make_;
  Handler handler_;
  std::optional<tq_test::LoopbackServer> server_;
  std::optional<Providers> providers_;
  int uses_ = 0;
};

}  // namespace tq_fuzz
