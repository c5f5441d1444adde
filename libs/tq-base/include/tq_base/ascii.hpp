#pragma once

#include <algorithm>
#include <string>
#include <string_view>

/// Tests and conversions that know only ASCII: every other byte or character passes through untouched.
namespace tq_base::ascii {

constexpr bool is_digit(auto c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(auto c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(auto c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_letter(auto c) { return is_upper(c) || is_lower(c); }
constexpr bool is_alphanumeric(auto c) { return is_letter(c) || is_digit(c); }
/// Space, tab, line feed, form feed and carriage return.
constexpr bool is_whitespace(auto c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

constexpr char to_lower(char c) { return is_upper(c) ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - ('a' - 'A')) : c; }

std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

constexpr bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, to_lower, to_lower);
}

constexpr bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace tq_base::ascii
