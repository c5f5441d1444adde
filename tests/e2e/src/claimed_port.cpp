#include "tq_e2e/claimed_port.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdio>
#include <format>
#include <random>

#include "tq_base/files.hpp"
#include "tq_test/check.hpp"

namespace tq_e2e {
namespace {

constexpr int kLowest = 10000;
constexpr int kTries = 500;

/// Where the system's own choices begin.
int first_chosen_port() {
  const auto range = tq_base::read_file("/proc/sys/net/ipv4/ip_local_port_range");
  int first = 0;
  if (!range || std::sscanf(range->c_str(), "%d", &first) != 1 || first <= kLowest + 1000) return 32768;
  return first;
}

/// The claim is a socket's name: names of the abstract kind are shared exactly as far as the loopback ports are, and
/// go with the process that holds them, however it ends.
tq_base::FileDescriptor claim(int port) {
  tq_base::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  const std::string name = std::format("tq-e2e-port-{}", port);
  name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(socket.number(), reinterpret_cast<const sockaddr*>(&address), size) != 0) return tq_base::FileDescriptor();
  return socket;
}

bool is_free(int port) {
  const tq_base::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{
      .sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port)), .sin_addr = {htonl(INADDR_LOOPBACK)}};
  return ::bind(socket.number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

ClaimedPort::ClaimedPort() {
  std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> ports(kLowest, first_chosen_port() - 1);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const int port = ports(random);
    auto held = claim(port);
    if (held.number() < 0 || !is_free(port)) continue;
    claim_ = std::move(held);
    number_ = std::to_string(port);
    return;
  }
  tq_test::abandon("no loopback port could be claimed");
}

}  // namespace tq_e2e
