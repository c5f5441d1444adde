#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "tq_base/environment.hpp"
#include "tq_base/json.hpp"
#include "tq_base/log.hpp"
#include "tq_platform/linux/compositor_bindings.hpp"

namespace tq_platform {
namespace {

// sway's socket speaks i3's protocol: a magic word, the payload's size and the message's type, then the payload.
constexpr std::string_view kMagic = "i3-ipc";
constexpr std::uint32_t kSubscribe = 2;
constexpr std::uint32_t kBindingEvent = 0x80000005;
constexpr std::size_t kHeaderSize = kMagic.size() + 2 * sizeof(std::uint32_t);
/// Far more than any event; a larger size is a broken stream.
constexpr std::uint32_t kLargestPayload = 16 * 1024 * 1024;

bool send_all(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool receive_all(int socket, char* into, std::size_t size) {
  while (size > 0) {
    const ssize_t count = recv(socket, into, size, 0);
    if (count <= 0) return false;
    into += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

std::string message(std::uint32_t type, std::string_view payload) {
  std::string bytes(kMagic);
  const auto size = static_cast<std::uint32_t>(payload.size());
  bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
  bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
  return bytes.append(payload);
}

class SwayBindings final : public CompositorBindings {
 public:
  SwayBindings(int socket, std::function<void(std::string_view)> on_run)
      : socket_(socket), reader_([this, on_run = std::move(on_run)] { read_events(on_run); }) {}

  ~SwayBindings() override {
    shutdown(socket_, SHUT_RDWR);
    reader_.join();
    close(socket_);
  }

 private:
  void read_events(const std::function<void(std::string_view)>& on_run) const {
    char header[kHeaderSize];
    while (receive_all(socket_, header, sizeof header)) {
      std::uint32_t size = 0, type = 0;
      std::memcpy(&size, header + kMagic.size(), sizeof size);
      std::memcpy(&type, header + kMagic.size() + sizeof size, sizeof type);
      if (size > kLargestPayload) break;
      std::string payload(size, '\0');
      if (!receive_all(socket_, payload.data(), size)) break;
      if (type != kBindingEvent) continue;
      const auto event = tq_base::Json::parse(payload);
      if (!event || (*event)["change"].as_string() != "run") continue;
      if (const auto command = (*event)["binding"]["command"].as_string()) on_run(*command);
    }
  }

  const int socket_;
  std::thread reader_;
};

}  // namespace

std::unique_ptr<CompositorBindings> watch_compositor_bindings(std::function<void(std::string_view)> on_run) {
  const auto path = tq_base::environment_variable("SWAYSOCK");
  if (!path || path->empty()) return nullptr;
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  if (path->size() >= sizeof address.sun_path) return nullptr;
  path->copy(address.sun_path, path->size());
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return nullptr;
  // The answer to the subscription is read, and passed over, with the events.
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !send_all(socket, message(kSubscribe, R"(["binding"])"))) {
    tq_base::log::info("tq_platform::wayland", "the compositor tells nothing of its bindings",
                       {{"error", std::strerror(errno)}});
    close(socket);
    return nullptr;
  }
  return std::make_unique<SwayBindings>(socket, std::move(on_run));
}

}  // namespace tq_platform
