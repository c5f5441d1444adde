#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tq_storage/columns.hpp"

namespace tq_storage {

/// Bytes to bind as a BLOB and not as text.
struct Blob {
  std::string bytes;
};

/// One of our values in its stored form, ready to be bound to a parameter.
struct SqlValue {
  SqlValue(std::nullopt_t) {}
  SqlValue(std::signed_integral auto number) : stored(std::int64_t{number}) {}
  /// Also a `bool`. What is too large for the database becomes its largest integer.
  SqlValue(std::unsigned_integral auto number)
      : stored(static_cast<std::int64_t>(std::min<std::uint64_t>(number, std::numeric_limits<std::int64_t>::max()))) {}
  SqlValue(std::floating_point auto number) : stored(double{number}) {}
  SqlValue(std::string text) : stored(std::move(text)) {}
  SqlValue(std::string_view text) : SqlValue(std::string(text)) {}
  SqlValue(const char* text) : SqlValue(std::string(text)) {}
  SqlValue(Blob blob) : stored(std::move(blob)) {}
  SqlValue(const tq_base::Uuid& id) : SqlValue(id.to_string()) {}
  SqlValue(const tq_base::Timestamp& time) : SqlValue(time.to_rfc3339_with_offset()) {}
  SqlValue(tq_base::NamedEnum auto value) : SqlValue(enum_to_db(value)) {}
  template <class T>
  SqlValue(const std::optional<T>& value) : SqlValue(value ? SqlValue(*value) : SqlValue(std::nullopt)) {}

  std::variant<std::monostate, std::int64_t, double, std::string, Blob> stored;
};

/// The values of ?1, ?2, … in order.
using Parameters = std::vector<SqlValue>;

}  // namespace tq_storage
