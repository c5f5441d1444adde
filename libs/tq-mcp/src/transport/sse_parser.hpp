#pragma once

#include <optional>
#include <string>

#include "tq_mcp/error.hpp"

namespace tq_mcp {

/// Reads server-sent events from a stream that may be cut anywhere.
class SseParser {
 public:
  /// Takes bytes off the front of `chunk` until an event is complete, and gives its data; nothing when they run out.
  McpResult<std::optional<std::string>> feed(std::string_view& chunk);

 private:
  std::optional<std::string> end_line(std::string_view line);

  std::string line_;
  std::optional<std::string> data_;
  std::size_t event_bytes_ = 0;
};

}  // namespace tq_mcp
