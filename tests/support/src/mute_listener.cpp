#include "tq_test/mute_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <format>
#include <thread>
#include <vector>

#include "tq_base/guarded.hpp"
#include "tq_test/check.hpp"

namespace tq_test {
namespace {

using namespace std::chrono_literals;

struct Seen {
  bool got_bytes = false;
  int open = 0;
};

}  // namespace

struct MuteListener::Running {
  int listening = -1;
  int stopping = -1;
  int port = 0;
  tq_base::Guarded<Seen> seen;
  std::condition_variable_any changed;
  std::jthread thread;

  void serve() {
    std::vector<pollfd> watched{{.fd = stopping, .events = POLLIN}, {.fd = listening, .events = POLLIN}};
    for (;;) {
      if (::poll(watched.data(), watched.size(), -1) < 0) continue;
      if (watched[0].revents != 0) break;
      if (watched[1].revents & POLLIN) {
        if (const int taken = ::accept(listening, nullptr, nullptr); taken >= 0) {
          watched.push_back({.fd = taken, .events = POLLIN});
          note([](Seen& seen) { ++seen.open; });
        }
      }
      for (std::size_t at = 2; at < watched.size();) {
        if (watched[at].revents == 0) {
          ++at;
          continue;
        }
        char bytes[65536];
        const ssize_t read = ::read(watched[at].fd, bytes, sizeof bytes);
        if (read > 0) {
          note([](Seen& seen) { seen.got_bytes = true; });
          ++at;
          continue;
        }
        ::close(watched[at].fd);
        watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(at));
        note([](Seen& seen) { --seen.open; });
      }
    }
    for (std::size_t at = 2; at < watched.size(); ++at) ::close(watched[at].fd);
  }

  template <class Change>
  void note(Change change) {
    change(*seen.lock());
    changed.notify_all();
  }

  template <class Condition>
  bool wait(std::chrono::milliseconds limit, Condition condition) {
    auto access = seen.lock();
    return changed.wait_for(access, limit, [&] { return condition(*access); });
  }
};

MuteListener::MuteListener() : running_(std::make_unique<Running>()) {
  Running& running = *running_;
  running.listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
  socklen_t length = sizeof address;
  if (running.listening < 0 || ::bind(running.listening, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(running.listening, 16) != 0 ||
      ::getsockname(running.listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    abandon("the mute listener could not listen");
  }
  running.port = ntohs(address.sin_port);
  running.stopping = ::eventfd(0, EFD_CLOEXEC);
  running.thread = std::jthread([&running] { running.serve(); });
}

MuteListener::~MuteListener() {
  ::eventfd_write(running_->stopping, 1);
  running_->thread.join();
  ::close(running_->listening);
  ::close(running_->stopping);
}

int MuteListener::port() const { return running_->port; }

tq_base::Url MuteListener::url(std::string_view path) const {
  return tq_base::Url::parse(std::format("http://127.0.0.1:{}{}", port(), path)).value();
}

bool MuteListener::wait_for_request() const {
  return running_->wait(60s, [](const Seen& seen) { return seen.got_bytes; });
}

bool MuteListener::wait_until_all_closed(std::chrono::milliseconds limit) const {
  return running_->wait(limit, [](const Seen& seen) { return seen.open == 0; });
}

int MuteListener::open_connections() const { return running_->seen.lock()->open; }

}  // namespace tq_test
