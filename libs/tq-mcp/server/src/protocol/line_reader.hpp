#pragma once

#include <array>
#include <optional>
#include <string>

#include "tq_base/files.hpp"

namespace tq_mcp {

/// Cuts a stream into lines, and never holds more of one than its limit.
class LineReader {
 public:
  struct Line {
    std::string text;
    /// The text is then only its start.
    bool too_long = false;
  };

  /// The stream also counts as ended once `end_signal`, if open, becomes readable: a process's pidfd does when the
  /// process ends.
  LineReader(tq_base::FileDescriptor input, std::size_t max_line_bytes,
             tq_base::FileDescriptor end_signal = tq_base::FileDescriptor())
      : input_(std::move(input)), end_signal_(std::move(end_signal)), max_line_bytes_(max_line_bytes) {}
  LineReader(const LineReader&) = delete;

  /// Waits for a line; the last needs no line break. Nothing once the stream has ended or failed.
  std::optional<Line> next();

 private:
  bool refill();
  /// False once the end signal has come.
  bool wait_for_input() const;

  tq_base::FileDescriptor input_;
  tq_base::FileDescriptor end_signal_;
  std::size_t max_line_bytes_;
  std::array<char, 64 * 1024> block_;
  std::string_view unread_;
};

}  // namespace tq_mcp
