#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <format>
#include <functional>
#include <thread>

#include "tq_base/files.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/url.hpp"

namespace tq_models {

/// One request to a `FileServer`. The connection closes when its handler returns.
struct Exchange {
  tq_base::FileDescriptor socket;
  std::string request;

  /// Where the Range header starts, or 0.
  std::size_t offset() const {
    const std::size_t at = request.find("Range: bytes=");
    return at == std::string::npos ? 0 : std::stoul(request.substr(at + 13));
  }

  void send(std::string_view bytes) const { ::send(socket.number(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }

  void send_head(int status, std::size_t length, std::string_view headers = {}) const {
    send(std::format("HTTP/1.1 {} -\r\nConnection: close\r\nContent-Length: {}\r\n{}\r\n", status, length, headers));
  }

  /// As a server that knows ranges does, but no further than `cut_at`.
  void serve(std::string_view file, std::size_t cut_at = std::string_view::npos) const {
    const std::size_t from = offset(), size = file.size();
    if (from >= size) return send_head(416, 0);
    if (from == 0) send_head(200, size);
    if (from > 0) send_head(206, size - from, std::format("Content-Range: bytes {}-{}/{}\r\n", from, size - 1, size));
    send(file.substr(0, cut_at).substr(from));
  }

  void stall_until_the_client_leaves() const {
    char ignored = 0;
    ::recv(socket.number(), &ignored, 1, 0);
  }
};

/// A loopback server that writes raw bytes, so that a reply can be cut or stalled anywhere.
class FileServer {
 public:
  explicit FileServer(std::function<void(const Exchange&)> handler) : handler_(std::move(handler)) {
    auto* const address = reinterpret_cast<sockaddr*>(&address_);
    socklen_t size = sizeof address_;
    if (::bind(listener_.number(), address, size) != 0 || ::listen(listener_.number(), 8) != 0) std::abort();
    ::getsockname(listener_.number(), address, &size);
    acceptor_ = std::jthread([this] { accept_all(); });
  }
  ~FileServer() { ::shutdown(listener_.number(), SHUT_RDWR); }

  tq_base::Url url(std::string_view path = "/model.bin") const {
    return tq_base::Url::parse(std::format("http://127.0.0.1:{}{}", ntohs(address_.sin_port), path)).value();
  }

  /// The start of each request's range.
  std::vector<std::size_t> offsets() const { return offsets_.copy(); }

 private:
  void accept_all() {
    std::vector<std::jthread> connections;
    for (int socket = 0; (socket = ::accept4(listener_.number(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      connections.emplace_back([this, socket] { answer({tq_base::FileDescriptor(socket)}); });
    }
  }

  void answer(Exchange exchange) {
    for (char byte = 0; !exchange.request.ends_with("\r\n\r\n"); exchange.request += byte) {
      if (::recv(exchange.socket.number(), &byte, 1, 0) != 1) return;
    }
    offsets_.lock()->push_back(exchange.offset());
    handler_(exchange);
  }

  std::function<void(const Exchange&)> handler_;
  tq_base::FileDescriptor listener_{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_in address_{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  tq_base::Guarded<std::vector<std::size_t>> offsets_;
  std::jthread acceptor_;
};

}  // namespace tq_models
