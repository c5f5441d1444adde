#include "tq_storage/columns.hpp"

#include <bit>
#include <cmath>
#include <format>

#include "tq_base/unicode.hpp"

namespace tq_storage {

using tq_types::fail;

TqResult<std::size_t> parse_stored_name(std::string_view text, std::span<const std::string_view> names) {
  const auto index = tq_base::read_variant_index(text, names);
  if (index) return *index;
  return fail(TqError::Storage, std::format("invalid stored enum value '{}': {}", text, index.error().message));
}

TqResult<tq_base::Uuid> parse_stored_uuid(std::string_view text) {
  if (const auto id = tq_base::Uuid::parse(text)) return *id;
  return fail(TqError::Storage, std::format("invalid stored UUID '{}': expected 32 hexadecimal digits", text));
}

TqResult<tq_base::Timestamp> parse_stored_timestamp(std::string_view text) {
  if (const auto time = tq_base::Timestamp::parse(text)) return *time;
  return fail(TqError::Storage,
              std::format("invalid stored RFC3339 timestamp '{}': expected a date, a time and an offset", text));
}

std::string escape_like(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == '%' || c == '_') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string substring_pattern(std::string_view query) {
  return std::format("%{}%", escape_like(tq_base::to_lowercase(tq_base::trim(query))));
}

TqResult<std::string> embedding_to_le_bytes(std::span<const float> embedding) {
  if (embedding.size() != kEmbeddingDimensions) {
    return fail(TqError::Validation, std::format("embedding dimension mismatch: got {}, expected {}", embedding.size(),
                                                 kEmbeddingDimensions));
  }
  std::string bytes;
  for (std::size_t index = 0; index < embedding.size(); ++index) {
    if (!std::isfinite(embedding[index])) {
      return fail(TqError::Validation, std::format("embedding contains non-finite float at index {}", index));
    }
    const auto bits = std::bit_cast<std::uint32_t>(embedding[index]);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(bits >> shift);
  }
  return bytes;
}

}  // namespace tq_storage
