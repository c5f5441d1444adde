#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "tq_base/url.hpp"

namespace tq_test {

/// A TCP listener on 127.0.0.1 that takes every connection, reads all that comes and never answers: a service that
/// hangs once the request is in. It notes when each connection has been closed by the other side.
class MuteListener {
 public:
  MuteListener();
  ~MuteListener();

  int port() const;
  tq_base::Url url(std::string_view path = "/") const;

  /// Waits until some connection has brought bytes. False only after a time that no healthy run needs.
  [[nodiscard]] bool wait_for_request() const;
  /// Waits until each connection taken so far was closed by the other side. False past `limit`.
  [[nodiscard]] bool wait_until_all_closed(std::chrono::milliseconds limit) const;
  /// Connections that were taken and are still open.
  int open_connections() const;

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace tq_test
