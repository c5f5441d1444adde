#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <functional>
#include <thread>

#include "tq_base/files.hpp"
#include "tq_base/url.hpp"

namespace tq_security {

/// A peer for what a well-behaved HTTP server will not do. It serves one connection after the other.
class RawServer {
 public:
  struct Peer {
    tq_base::FileDescriptor socket;

    /// What one read gives: a whole small request, or nothing once the client has hung up.
    std::string receive() const {
      std::array<char, 4096> block;
      const ssize_t count = ::recv(socket.number(), block.data(), block.size(), 0);
      return {block.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))};
    }
    bool send(std::string_view bytes) const {
      return ::send(socket.number(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == std::ssize(bytes);
    }
    void await_hang_up() const {
      while (!receive().empty()) continue;
    }
  };

  explicit RawServer(std::function<void(const Peer&)> serve)
      : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    auto* name = reinterpret_cast<sockaddr*>(&address);
    if (::bind(listener_.number(), name, size) != 0 || ::listen(listener_.number(), 8) != 0) std::abort();
    ::getsockname(listener_.number(), name, &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::jthread([this, serve = std::move(serve)] {
      for (int socket; (socket = ::accept4(listener_.number(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        serve(Peer{tq_base::FileDescriptor(socket)});
      }
    });
  }
  ~RawServer() { ::shutdown(listener_.number(), SHUT_RDWR); }

  tq_base::Url url(const std::string& scheme = "http") const {
    return *tq_base::Url::parse(scheme + "://127.0.0.1:" + std::to_string(port_) + "/");
  }

 private:
  tq_base::FileDescriptor listener_;
  int port_ = 0;
  std::jthread thread_;
};

}  // namespace tq_security
