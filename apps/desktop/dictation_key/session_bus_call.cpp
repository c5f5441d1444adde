#include "tq_dictation_key/session_bus_call.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <format>
#include <utility>

#include "tq_dictation_key/bus_address.hpp"
#include "tq_dictation_key/bus_message.hpp"

namespace tq_dictation_key {
namespace {

constexpr std::uint32_t kHelloSerial = 1, kCallSerial = 2;

std::unexpected<CallFailure> unreachable(std::string message) { return std::unexpected(CallFailure{{}, message}); }

std::string system_error(std::string_view what) { return std::format("{}: {}", what, std::strerror(errno)); }

class Socket {
 public:
  explicit Socket(int descriptor) : descriptor_(descriptor) {}
  Socket(Socket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Socket& operator=(Socket&&) = delete;
  ~Socket() {
    if (descriptor_ >= 0) close(descriptor_);
  }

  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

std::expected<void, std::string> connect_to(const Socket& socket, const BusSocket& bus) {
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  // The abstract namespace's names begin with a nul.
  const std::size_t offset = bus.is_abstract ? 1 : 0;
  if (bus.name.size() + offset >= sizeof address.sun_path) return std::unexpected("the bus's socket name is too long");
  std::memcpy(address.sun_path + offset, bus.name.data(), bus.name.size());
  // With a path's nul at its end, or an abstract name's at its start.
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bus.name.size());
  if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), size) != 0)
    return std::unexpected(system_error("Could not connect to " + bus.name));
  return {};
}

std::expected<void, std::string> send_all(const Socket& socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return std::unexpected(system_error("Could not write to the bus"));
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

/// Reads until `received` holds at least `size` bytes.
std::expected<void, std::string> receive_at_least(const Socket& socket, std::string& received, std::size_t size) {
  char buffer[4096];
  while (received.size() < size) {
    const ssize_t count = recv(socket.get(), buffer, sizeof buffer, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return std::unexpected(std::format("no answer within {} seconds", kCallTimeoutSeconds));
    if (count < 0) return std::unexpected(system_error("Could not read from the bus"));
    if (count == 0) return std::unexpected("the bus closed the connection");
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return {};
}

std::expected<Socket, std::string> connect_to_session_bus() {
  const auto sockets = session_bus_sockets(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  if (sockets.empty()) return std::unexpected("no session bus address to connect to");
  std::string trouble;
  for (const BusSocket& bus : sockets) {
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return std::unexpected(system_error("Could not make a socket"));
    const timeval timeout{.tv_sec = kCallTimeoutSeconds, .tv_usec = 0};
    setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const auto connected = connect_to(socket, bus);
    if (connected) return socket;
    trouble = connected.error();
  }
  return std::unexpected(trouble);
}

/// The bus knows us by the socket's credentials; the line names the same user.
std::expected<void, std::string> authenticate(const Socket& socket, std::string& received) {
  std::string user;
  for (const char digit : std::to_string(getuid())) user += std::format("{:02x}", digit);
  if (auto sent = send_all(socket, std::string(1, '\0') + "AUTH EXTERNAL " + user + "\r\n"); !sent) return sent;
  std::size_t end;
  while ((end = received.find("\r\n")) == std::string::npos) {
    if (auto more = receive_at_least(socket, received, received.size() + 1); !more) return more;
  }
  const std::string answer = received.substr(0, end);
  received.erase(0, end + 2);
  if (!answer.starts_with("OK ")) return std::unexpected("the bus refused us: " + answer);
  return {};
}

std::expected<IncomingMessage, std::string> next_message(const Socket& socket, std::string& received) {
  if (auto start = receive_at_least(socket, received, kMessageStartSize); !start) return std::unexpected(start.error());
  const auto size = message_size(received);
  if (!size) return std::unexpected(size.error());
  if (auto rest = receive_at_least(socket, received, *size); !rest) return std::unexpected(rest.error());
  auto message = parse_message(std::string_view(received).substr(0, *size));
  received.erase(0, *size);
  return message;
}

}  // namespace

std::expected<void, CallFailure> activate_action_on_session_bus(std::string_view destination, std::string_view path,
                                                                std::string_view action, std::string_view parameter) {
  auto socket = connect_to_session_bus();
  if (!socket) return unreachable(socket.error());
  std::string received;
  if (auto known = authenticate(*socket, received); !known) return unreachable(known.error());
  // All at once, without waiting for the bus's welcome: one round trip fewer.
  const std::string messages =
      "BEGIN\r\n" + hello_message(kHelloSerial) + activation_message(kCallSerial, destination, path, action, parameter);
  if (auto sent = send_all(*socket, messages); !sent) return unreachable(sent.error());
  for (;;) {
    const auto message = next_message(*socket, received);
    if (!message) return unreachable(message.error());
    const bool is_answer = message->type == MessageType::MethodReturn || message->type == MessageType::Error;
    if (!is_answer || (message->reply_serial != kCallSerial && message->reply_serial != kHelloSerial)) continue;
    if (message->type == MessageType::Error) {
      return std::unexpected(
          CallFailure{message->error_name, message->text.empty() ? message->error_name : message->text});
    }
    if (message->reply_serial == kCallSerial) return {};
  }
}

}  // namespace tq_dictation_key
