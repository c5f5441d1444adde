#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "tq_base/json_codec.hpp"
#include "tq_storage/error.hpp"

// How values are written into columns and read back. What does not read back fails with "invalid stored …".
namespace tq_storage {

inline constexpr std::size_t kEmbeddingDimensions = 384;

/// Compact JSON text.
template <class T>
std::string to_json(const T& value) {
  return tq_base::to_json(value).dump();
}

template <class T>
TqResult<T> from_json(std::string_view text) {
  auto value = tq_base::from_json_text<T>(text);
  if (!value) return tq_types::fail(TqError::Storage, "invalid stored JSON: " + value.error().message);
  return std::move(*value);
}

template <tq_base::NamedEnum E>
std::string_view enum_to_db(E value) {
  return tq_base::enum_name(value);
}

/// The place of the stored name in `names`.
TqResult<std::size_t> parse_stored_name(std::string_view text, std::span<const std::string_view> names);

template <tq_base::NamedEnum E>
TqResult<E> enum_from_db(std::string_view text) {
  TQ_TRY(const std::size_t index, parse_stored_name(text, tq_base::kEnumNames<E>));
  return static_cast<E>(index);
}

TqResult<tq_base::Uuid> parse_stored_uuid(std::string_view text);
TqResult<tq_base::Timestamp> parse_stored_timestamp(std::string_view text);

/// For a LIKE whose escape character is the backslash.
std::string escape_like(std::string_view text);

/// The pattern that finds `query`, trimmed and in any case, in `unicode_lower(column) LIKE ? ESCAPE '\'`.
std::string substring_pattern(std::string_view query);

/// Refuses, as `Validation`, anything but `kEmbeddingDimensions` finite values.
TqResult<std::string> embedding_to_le_bytes(std::span<const float> embedding);

}  // namespace tq_storage
