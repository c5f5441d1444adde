#include "protocol/line_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tq_mcp {

std::optional<LineReader::Line> LineReader::next() {
  Line line;
  while (!unread_.empty() || refill()) {
    const std::string_view piece = unread_.substr(0, unread_.find('\n'));
    const std::size_t room = max_line_bytes_ - line.text.size();
    line.too_long |= piece.size() > room;
    line.text += piece.substr(0, room);
    unread_.remove_prefix(piece.size());
    if (unread_.empty()) continue;
    unread_.remove_prefix(1);
    return line;
  }
  if (line.text.empty()) return std::nullopt;
  return line;
}

bool LineReader::wait_for_input() const {
  if (!end_signal_.is_open()) return true;
  pollfd watched[] = {{.fd = input_.number(), .events = POLLIN}, {.fd = end_signal_.number(), .events = POLLIN}};
  while (::poll(watched, 2, -1) < 0) {
    if (errno != EINTR) return true;
  }
  return watched[1].revents == 0 || watched[0].revents != 0;
}

bool LineReader::refill() {
  if (!wait_for_input()) return false;
  ssize_t count = 0;
  do {
    count = ::read(input_.number(), block_.data(), block_.size());
  } while (count < 0 && errno == EINTR);
  if (count <= 0) return false;
  unread_ = {block_.data(), static_cast<std::size_t>(count)};
  return true;
}

}  // namespace tq_mcp
