#include "tq_base/bytes.hpp"

#include <openssl/rand.h>

#include <cstdlib>

#include "tq_base/log.hpp"

namespace tq_base {

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text(bytes.size() * 2, '0');
  for (auto digit = text.begin(); const std::uint8_t byte : bytes) {
    *digit++ = kDigits[byte >> 4];
    *digit++ = kDigits[byte & 0x0f];
  }
  return text;
}

std::optional<std::uint8_t> hex_digit_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return std::nullopt;
}

void fill_random(std::span<std::uint8_t> bytes) {
  if (RAND_bytes_ex(nullptr, bytes.data(), bytes.size(), 0) == 1) return;
  log::error("tq_base::bytes", "the secure random source failed");
  std::abort();
}

}  // namespace tq_base
