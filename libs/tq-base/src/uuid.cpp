#include "tq_base/uuid.hpp"

#include "tq_base/bytes.hpp"

namespace tq_base {
namespace {

constexpr std::size_t kHyphenPlaces[] = {8, 13, 18, 23};

}  // namespace

Uuid Uuid::random() {
  Uuid id;
  fill_random(id.bytes);
  id.bytes[6] = (id.bytes[6] & 0x0f) | 0x40;
  id.bytes[8] = (id.bytes[8] & 0x3f) | 0x80;
  return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() == 45 && text.starts_with("urn:uuid:")) text.remove_prefix(9);
  if (text.size() == 38 && text.starts_with('{') && text.ends_with('}')) text = text.substr(1, 36);
  const bool hyphenated = text.size() == 36;
  if (!hyphenated && text.size() != 32) return std::nullopt;

  Uuid id;
  std::size_t place = 0;
  for (std::uint8_t& byte : id.bytes) {
    for (const std::size_t hyphen : kHyphenPlaces) {
      if (hyphenated && place == hyphen && text[place++] != '-') return std::nullopt;
    }
    const auto high = hex_digit_value(text[place++]);
    const auto low = hex_digit_value(text[place++]);
    if (!high || !low) return std::nullopt;
    byte = *high << 4 | *low;
  }
  return id;
}

std::string Uuid::to_string() const {
  std::string text = to_hex(bytes);
  for (const std::size_t place : kHyphenPlaces) text.insert(place, 1, '-');
  return text;
}

}  // namespace tq_base
