#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// Follows an enumeration, in its namespace, and gives the names of its values in JSON and in the database, in order.
#define TQ_ENUM_NAMES(Enum, ...) \
  [[maybe_unused]] constexpr auto enum_names(Enum) { return std::to_array<std::string_view>({__VA_ARGS__}); }

namespace tq_base {

template <class E>
concept NamedEnum = requires(E value) { enum_names(value); };

template <NamedEnum E>
inline constexpr auto kEnumNames = enum_names(E{});

template <NamedEnum E>
constexpr std::string_view enum_name(E value) {
  return kEnumNames<E>.at(static_cast<std::size_t>(value));
}

template <NamedEnum E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (std::size_t index = 0; index < kEnumNames<E>.size(); ++index) {
    if (kEnumNames<E>[index] == name) return static_cast<E>(index);
  }
  return std::nullopt;
}

std::string snake_to_upper_camel(std::string_view name);

/// The name as messages show it: "OpenAi" for "open_ai".
template <NamedEnum E>
std::string enum_debug_name(E value) {
  return snake_to_upper_camel(enum_name(value));
}

}  // namespace tq_base
