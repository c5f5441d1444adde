#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tq_base {

// Bytes that are not text travel in strings too; these cross over to the C libraries' unsigned bytes.

inline std::span<const std::uint8_t> as_bytes(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

inline std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// Two lower-case digits for each byte.
std::string to_hex(std::span<const std::uint8_t> bytes);
std::optional<std::uint8_t> hex_digit_value(char digit);

/// Fills `bytes` from the secure random source. Ends the process if there is none: no caller could go on safely.
void fill_random(std::span<std::uint8_t> bytes);

}  // namespace tq_base
