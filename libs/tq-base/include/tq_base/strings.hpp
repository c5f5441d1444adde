#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq_base {

/// Keeps empty pieces, so there is always at least one.
std::vector<std::string_view> split(std::string_view text, char separator);

/// Cuts at "\n" and "\r\n". A final line break begins no further line.
std::vector<std::string_view> split_lines(std::string_view text);

std::string join(const auto& pieces, std::string_view separator) {
  std::string joined;
  bool first = true;
  for (const auto& piece : pieces) {
    if (!first) joined += separator;
    first = false;
    joined += piece;
  }
  return joined;
}

/// Replaces from the left, and never looks at what it put in. An empty `from` matches nowhere.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

inline bool contains_any(std::string_view text, std::span<const std::string_view> fragments) {
  return std::ranges::any_of(fragments, [&](std::string_view fragment) { return text.contains(fragment); });
}

}  // namespace tq_base
