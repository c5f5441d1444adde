#pragma once

#include <string>
#include <string_view>

namespace tq_native {

/// An error's name with its text as a literal: `transcriptionFailed("a \"b\"")`.
inline std::string with_quoted_text(std::string_view name, std::string_view text) {
  std::string result = std::string(name) + "(\"";
  for (const char c : text) {
    switch (c) {
      case '"': result += "\\\""; break;
      case '\\': result += "\\\\"; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '\t': result += "\\t"; break;
      default: result += c;
    }
  }
  return result + "\")";
}

}  // namespace tq_native
