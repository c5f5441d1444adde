#include "transport/sse_parser.hpp"

#include "tq_base/unicode.hpp"
#include "transport/messages.hpp"

namespace tq_mcp {

McpResult<std::optional<std::string>> SseParser::feed(std::string_view& chunk) {
  while (!chunk.empty()) {
    const std::string_view piece = chunk.substr(0, chunk.find('\n'));
    event_bytes_ += piece.size();
    if (event_bytes_ > kMaxMessageBytes) return too_large_error("an event");
    line_ += piece;
    chunk.remove_prefix(piece.size());
    if (chunk.empty()) break;
    chunk.remove_prefix(1);
    if (auto event = end_line(std::exchange(line_, {}))) return event;
  }
  return std::nullopt;
}

std::optional<std::string> SseParser::end_line(std::string_view line) {
  constexpr std::string_view kDataField = "data:";
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty()) {
    event_bytes_ = 0;
    return std::exchange(data_, std::nullopt);
  }
  if (line.starts_with(kDataField)) {
    line.remove_prefix(kDataField.size());
    if (line.starts_with(' ')) line.remove_prefix(1);
    std::string& data = data_ ? data_->append("\n") : data_.emplace();
    data += tq_base::to_utf8_lossy(line);
  }
  return std::nullopt;
}

}  // namespace tq_mcp
