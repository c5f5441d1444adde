#include <array>
#include <charconv>
#include <cmath>
#include <format>

#include "tq_base/json.hpp"
#include "tq_base/unicode.hpp"

namespace tq_base {

class JsonWriter {
 public:
  static std::string text_of(const Json& json, bool pretty) {
    JsonWriter writer(pretty);
    writer.write(json);
    return is_valid_utf8(writer.text_) ? std::move(writer.text_) : to_utf8_lossy(writer.text_);
  }

 private:
  explicit JsonWriter(bool pretty) : pretty_(pretty) {}

  void write(const Json& json) {
    std::visit([this](const auto& value) { write_value(value); }, json.value_);
  }

  void write(const JsonMember& member) {
    write_value(member.key);
    text_ += pretty_ ? ": " : ":";
    write(member.value);
  }

  void write_value(std::nullptr_t) { text_ += "null"; }
  void write_value(bool value) { text_ += value ? "true" : "false"; }
  void write_value(std::integral auto value) { text_ += std::to_string(value); }
  void write_value(const Json::Array& items) { write_list('[', items, ']'); }
  void write_value(const Json::Object& members) { write_list('{', members, '}'); }

  void write_value(std::floating_point auto value) {
    if (!std::isfinite(value)) return write_value(nullptr);
    const bool plain = value == 0 || (std::abs(value) >= 1e-5 && std::abs(value) < 1e16);
    std::array<char, 40> buffer{};
    const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
    const std::string_view digits(buffer.begin(), std::to_chars(buffer.begin(), buffer.end(), value, format).ptr);
    text_ += digits;
    if (plain && !digits.contains('.')) text_ += ".0";
  }

  void write_value(const std::string& text) {
    static constexpr std::string_view kEscaped = "\"\\\b\f\n\r\t", kEscapeLetters = "\"\\bfnrt";
    text_ += '"';
    for (const char c : text) {
      if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\') {
        text_ += c;
      } else if (const std::size_t index = kEscaped.find(c); index != kEscaped.npos) {
        text_ += {'\\', kEscapeLetters[index]};
      } else {
        text_ += std::format("\\u{:04x}", static_cast<int>(c));
      }
    }
    text_ += '"';
  }

  void write_list(char opener, const auto& elements, char closer) {
    text_ += opener;
    ++depth_;
    for (const auto& element : elements) {
      if (&element != elements.data()) text_ += ',';
      break_line();
      write(element);
    }
    --depth_;
    if (!elements.empty()) break_line();
    text_ += closer;
  }

  void break_line() {
    if (pretty_) text_.append("\n").append(2 * depth_, ' ');
  }

  const bool pretty_;
  std::size_t depth_ = 0;
  std::string text_;
};

std::string Json::dump() const { return JsonWriter::text_of(*this, false); }

std::string Json::dump_pretty() const { return JsonWriter::text_of(*this, true); }

}  // namespace tq_base
