#include "wayland/transfer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace tq_platform::wayland {
namespace {

bool await(const tq_base::FileDescriptor& fd, short events, Deadline deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd.number(), events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

/// Holds SIGPIPE back on this thread and swallows it, since a library may not change how the process treats it.
ssize_t write_without_sigpipe(int fd, std::string_view bytes) {
  sigset_t sigpipe, previous;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigpipe, &previous);
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  const int cause = errno;
  const timespec at_once{};
  if (written < 0) sigtimedwait(&sigpipe, nullptr, &at_once);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = cause;
  return written;
}

}  // namespace

std::optional<Pipe> make_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return std::nullopt;
  return Pipe{tq_base::FileDescriptor(ends[0]), tq_base::FileDescriptor(ends[1])};
}

tq_base::Result<std::string, Unread> read_to_end(const tq_base::FileDescriptor& from, Deadline deadline,
                                                 std::size_t byte_limit) {
  // A pipe that came from another process may block.
  fcntl(from.number(), F_SETFL, fcntl(from.number(), F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(from.number(), buffer, sizeof buffer);
    if (count == 0) return bytes;
    if (count > 0) {
      if (static_cast<std::size_t>(count) > byte_limit - bytes.size()) return std::unexpected(Unread::TooLarge);
      bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (errno == EAGAIN) {
      if (!await(from, POLLIN, deadline)) return std::unexpected(Unread::TimedOut);
    } else if (errno != EINTR) {
      return std::unexpected(Unread::Refused);
    }
  }
}

bool write_all(const tq_base::FileDescriptor& to, std::string_view bytes, Deadline deadline) {
  fcntl(to.number(), F_SETFL, fcntl(to.number(), F_GETFL) | O_NONBLOCK);
  while (!bytes.empty()) {
    const ssize_t count = write_without_sigpipe(to.number(), bytes);
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (errno == EAGAIN) {
      if (!await(to, POLLOUT, deadline)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace tq_platform::wayland
