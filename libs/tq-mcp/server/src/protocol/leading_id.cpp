#include "protocol/leading_id.hpp"

namespace tq_mcp {
namespace {

/// Walks JSON text without building it. Each step is false when the text is not what it wants, or ends first.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::size_t place() const { return place_; }

  bool take(char wanted) {
    skip_blanks();
    if (place_ == text_.size() || text_[place_] != wanted) return false;
    ++place_;
    return true;
  }

  bool skip_value() {
    skip_blanks();
    if (place_ == text_.size()) return false;
    const char first = text_[place_];
    if (first == '"') return skip_string();
    if (first == '{' || first == '[') return skip_nested();
    return skip_scalar();
  }

  std::string_view from(std::size_t start) const { return text_.substr(start, place_ - start); }

 private:
  void skip_blanks() {
    while (place_ < text_.size() && std::string_view(" \t\r\n").contains(text_[place_])) ++place_;
  }

  bool skip_string() {
    for (++place_; place_ < text_.size(); ++place_) {
      if (text_[place_] == '\\') {
        ++place_;
      } else if (text_[place_] == '"') {
        ++place_;
        return true;
      }
    }
    return false;
  }

  bool skip_nested() {
    std::size_t depth = 0;
    while (place_ < text_.size()) {
      const char c = text_[place_];
      if (c == '"') {
        if (!skip_string()) return false;
        continue;
      }
      ++place_;
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return true;
    }
    return false;
  }

  /// A number cut short would read as another, so it must be followed by something.
  bool skip_scalar() {
    const std::size_t end = text_.find_first_of(",}] \t\r\n", place_);
    if (end == text_.npos || end == place_) return false;
    place_ = end;
    return true;
  }

  std::string_view text_;
  std::size_t place_ = 0;
};

}  // namespace

std::optional<tq_base::Json> leading_id(std::string_view text) {
  Scanner scanner(text);
  if (!scanner.take('{')) return std::nullopt;
  do {
    const std::size_t key_start = scanner.place();
    if (!scanner.skip_value()) return std::nullopt;
    const auto key = tq_base::Json::parse(scanner.from(key_start));
    if (!key || !key->is_string() || !scanner.take(':')) return std::nullopt;
    const std::size_t value_start = scanner.place();
    if (!scanner.skip_value()) return std::nullopt;
    if (key->as_string() != "id") continue;
    auto id = tq_base::Json::parse(scanner.from(value_start));
    if (id && (id->is_string() || id->is_integer())) return std::move(*id);
    return std::nullopt;
  } while (scanner.take(','));
  return std::nullopt;
}

}  // namespace tq_mcp
