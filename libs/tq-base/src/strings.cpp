#include "tq_base/strings.hpp"

namespace tq_base {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  auto lines = split(text, '\n');
  for (std::string_view& line : std::span(lines).first(lines.size() - 1)) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  if (text.empty() || text.ends_with('\n')) lines.pop_back();
  return lines;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string replaced;
  for (std::size_t start; !from.empty() && (start = text.find(from)) != text.npos;) {
    replaced.append(text.substr(0, start)).append(to);
    text.remove_prefix(start + from.size());
  }
  replaced.append(text);
  return replaced;
}

}  // namespace tq_base
