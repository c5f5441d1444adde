// tq-desktop-filter COMPOSITOR_SOCKET OWN_SOCKET INTERFACE [refuse]: stands between Wayland clients and a compositor,
// and hides one of the compositor's globals from them, as a compositor that lacks that protocol would; with "refuse" it
// shows the global and ends the connection of a client that binds it, as a compositor that refuses that client does.
// Everything else passes unchanged, file descriptors included. It prints "ready" once clients may connect, then
// "bound PID NAME" for each global that a client binds. Each line "end NAME" on its input ends the connection of each
// client that has bound that global, as a protocol error does; it answers "ended COUNT".
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <format>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kDisplay = 1, kGetRegistry = 1, kBind = 0, kGlobal = 0;
constexpr std::size_t kHeaderSize = 8;

std::mutex output_lock;

void say(const std::string& line) {
  const std::lock_guard lock(output_lock);
  std::cout << line << std::endl;
}

int unix_socket(const std::string& path, bool listening) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const auto* named = reinterpret_cast<const sockaddr*>(&address);
  const bool ready = listening ? bind(socket, named, sizeof address) == 0 && listen(socket, 16) == 0
                               : connect(socket, named, sizeof address) == 0;
  if (!ready) {
    std::cerr << "tq-desktop-filter: " << path << ": " << std::strerror(errno) << "\n";
    std::exit(1);
  }
  return socket;
}

std::uint32_t word_at(const std::string& bytes, std::size_t at) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

/// A string argument: its length with the nul, then the text, padded to four bytes.
std::string string_at(const std::string& message, std::size_t at) {
  const std::uint32_t size = word_at(message, at);
  if (size == 0 || at + 4 + size > message.size()) return {};
  return message.substr(at + 4, size - 1);
}

/// One direction of one client's connection: reads messages whole, with the descriptors that came with them.
class Stream {
 public:
  Stream(int from, int to) : from_(from), to_(to) {}

  /// Hands on each message that `keep` accepts, until either side closes.
  template <class Keep>
  void run(Keep keep) {
    while (receive()) {
      std::string kept;
      while (pending_.size() >= kHeaderSize) {
        const std::size_t size = word_at(pending_, 4) >> 16;
        if (size < kHeaderSize || pending_.size() < size) break;
        const std::string message = pending_.substr(0, size);
        pending_.erase(0, size);
        if (keep(message)) kept += message;
      }
      if (!kept.empty() && !send(kept)) break;
    }
    shutdown(to_, SHUT_RDWR);
    shutdown(from_, SHUT_RDWR);
  }

 private:
  bool receive() {
    char bytes[4096];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
    iovec part{bytes, sizeof bytes};
    msghdr header{.msg_iov = &part, .msg_iovlen = 1, .msg_control = control, .msg_controllen = sizeof control};
    const ssize_t count = recvmsg(from_, &header, MSG_CMSG_CLOEXEC);
    if (count <= 0) return false;
    pending_.append(bytes, static_cast<std::size_t>(count));
    for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item)) {
      if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t count_of_fds = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t at = 0; at < count_of_fds; ++at) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(item) + at * sizeof(int), sizeof fd);
        descriptors_.push_back(fd);
      }
    }
    return true;
  }

  /// The descriptors go with the first bytes after their message's start, as the library sends them.
  bool send(const std::string& bytes) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
    iovec part{const_cast<char*>(bytes.data()), bytes.size()};
    msghdr header{.msg_iov = &part, .msg_iovlen = 1};
    if (!descriptors_.empty()) {
      header.msg_control = control;
      header.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors_.size());
      cmsghdr* item = CMSG_FIRSTHDR(&header);
      *item = {
          .cmsg_len = CMSG_LEN(sizeof(int) * descriptors_.size()), .cmsg_level = SOL_SOCKET, .cmsg_type = SCM_RIGHTS};
      std::memcpy(CMSG_DATA(item), descriptors_.data(), sizeof(int) * descriptors_.size());
    }
    const bool sent = sendmsg(to_, &header, MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    for (const int fd : descriptors_) close(fd);
    descriptors_.clear();
    return sent;
  }

  const int from_, to_;
  std::string pending_;
  std::vector<int> descriptors_;
};

struct Client {
  int compositor = -1;
  std::set<std::string> bound;
};

/// Each client's connection by its socket, while it lasts.
std::mutex clients_lock;
std::map<int, Client> clients;

/// Both ends of one client's connection.
void end(int client, int compositor) {
  shutdown(client, SHUT_RDWR);
  shutdown(compositor, SHUT_RDWR);
}

void serve(int client, std::string compositor_path, std::string hidden, bool refuse) {
  const int compositor = unix_socket(compositor_path, false);
  {
    const std::lock_guard held(clients_lock);
    clients[client].compositor = compositor;
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size);
  std::mutex lock;
  std::set<std::uint32_t> registries;
  std::thread requests([&] {
    Stream(client, compositor).run([&](const std::string& message) {
      const std::uint32_t object = word_at(message, 0), opcode = word_at(message, 4) & 0xffff;
      const std::lock_guard held(lock);
      if (object == kDisplay && opcode == kGetRegistry && message.size() >= 12) registries.insert(word_at(message, 8));
      if (!registries.contains(object) || opcode != kBind || message.size() <= 12) return true;
      const std::string name = string_at(message, 12);
      {
        const std::lock_guard held(clients_lock);
        clients[client].bound.insert(name);
      }
      say(std::format("bound {} {}", peer.pid, name));
      if (refuse && name == hidden) {
        end(client, compositor);
        return false;
      }
      return true;
    });
  });
  Stream(compositor, client).run([&](const std::string& message) {
    const std::uint32_t object = word_at(message, 0), opcode = word_at(message, 4) & 0xffff;
    const std::lock_guard held(lock);
    return refuse || !(registries.contains(object) && opcode == kGlobal && message.size() > 12 &&
                       string_at(message, 12) == hidden);
  });
  requests.join();
  {
    const std::lock_guard held(clients_lock);
    clients.erase(client);
  }
  close(compositor);
  close(client);
}

}  // namespace

int main(int argc, char** argv) {
  const bool refuse = argc == 5 && std::string_view(argv[4]) == "refuse";
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: tq-desktop-filter COMPOSITOR_SOCKET OWN_SOCKET INTERFACE [refuse]\n";
    return 2;
  }
  const int listening = unix_socket(argv[2], true);
  say("ready");
  std::thread([] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.starts_with("end ")) continue;
      const std::string name = line.substr(4);
      const std::lock_guard held(clients_lock);
      int count = 0;
      for (const auto& [client, connection] : clients) {
        if (!connection.bound.contains(name)) continue;
        end(client, connection.compositor);
        ++count;
      }
      say(std::format("ended {}", count));
    }
  }).detach();
  for (;;) {
    const int client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) std::thread(serve, client, argv[1], argv[3], refuse).detach();
  }
}
