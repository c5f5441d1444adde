#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq_base {

/// The default is the nil UUID.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  /// Version 4.
  static Uuid random();
  /// Reads the hyphenated form (also in braces or after "urn:uuid:") and 32 bare digits, in either case.
  static std::optional<Uuid> parse(std::string_view text);

  bool is_nil() const { return *this == Uuid{}; }
  /// Hyphenated, in lower case.
  std::string to_string() const;

  auto operator<=>(const Uuid&) const = default;
};

}  // namespace tq_base
