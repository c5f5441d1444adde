#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard_saving.hpp"
#include "tq_base/files.hpp"

// Clipboard data passes between applications through pipes, one end each.
namespace tq_platform::wayland {

using Deadline = std::chrono::steady_clock::time_point;

struct Pipe {
  tq_base::FileDescriptor read_end, write_end;
};

/// Nothing when the system has no descriptors left.
std::optional<Pipe> make_pipe();

/// Until the writer closes its end: no more than `byte_limit` bytes, by the deadline.
tq_base::Result<std::string, Unread> read_to_end(const tq_base::FileDescriptor& from, Deadline deadline,
                                                 std::size_t byte_limit = std::string().max_size());

/// False when the reader went away or stopped reading until the deadline. Never raises SIGPIPE.
bool write_all(const tq_base::FileDescriptor& to, std::string_view bytes, Deadline deadline);

}  // namespace tq_platform::wayland
