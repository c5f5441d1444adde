#include "tq_base/json_codec.hpp"

#include <algorithm>
#include <cmath>
#include <format>

#include "tq_base/strings.hpp"

namespace tq_base {
namespace {

using json_fault::invalid_type;
using json_fault::invalid_value;

std::string describe(const Json& found) {
  if (found.is_null()) return "null";
  if (found.is_array()) return "sequence";
  if (found.is_object()) return "map";
  if (found.is_string()) return "string " + found.dump();
  const std::string_view kind = found.is_bool() ? "boolean" : found.is_integer() ? "integer" : "floating point";
  return std::format("{} `{}`", kind, found.dump());
}

std::string list_choices(std::span<const std::string_view> names) {
  if (names.size() <= 2) return std::format("`{}`", join(names, "` or `"));
  return std::format("one of `{}`", join(names, "`, `"));
}

template <class T>
std::string number_type_name() {
  return std::format("{}{}", std::floating_point<T> ? 'f' : std::is_signed_v<T> ? 'i' : 'u', sizeof(T) * 8);
}

Json write_scalar(const auto& value) { return value; }
Json write_scalar(const Uuid& id) { return id.to_string(); }
Json write_scalar(const Timestamp& time) { return time.to_rfc3339(); }
Json write_scalar(const Date& date) { return format_date(date); }
Json write_scalar(const Url& url) { return url.text(); }

JsonStatus read_scalar(const Json& json, bool& value) {
  if (!json.is_bool()) return invalid_type(json, "a boolean");
  value = *json.as_bool();
  return {};
}

template <std::integral T>
JsonStatus read_scalar(const Json& json, T& value) {
  if (!json.is_integer()) return invalid_type(json, number_type_name<T>());
  const bool fits = json.as_u64() ? std::in_range<T>(*json.as_u64()) : std::in_range<T>(*json.as_i64());
  if (!fits) return invalid_value(json, number_type_name<T>());
  value = json.as_u64() ? static_cast<T>(*json.as_u64()) : static_cast<T>(*json.as_i64());
  return {};
}

template <std::floating_point T>
JsonStatus read_scalar(const Json& json, T& value) {
  if (!json.is_number()) return invalid_type(json, number_type_name<T>());
  value = static_cast<T>(*json.as_f64());
  // Infinity would be written as null, which does not read back.
  if (!std::isfinite(value)) return invalid_value(json, number_type_name<T>());
  return {};
}

JsonStatus read_scalar(const Json& json, std::string& value) {
  if (!json.is_string()) return invalid_type(json, "a string");
  value = *json.as_string();
  return {};
}

JsonStatus read_scalar(const Json& json, Json& value) {
  value = json;
  return {};
}

JsonStatus read_parsed(const Json& json, auto& value, auto parse, std::string_view expected) {
  if (!json.is_string()) return invalid_type(json, expected);
  auto parsed = parse(*json.as_string());
  if (!parsed) return invalid_value(json, expected);
  value = std::move(*parsed);
  return {};
}

JsonStatus read_scalar(const Json& json, Uuid& id) {
  return read_parsed(json, id, Uuid::parse, "a formatted UUID string");
}
JsonStatus read_scalar(const Json& json, Timestamp& time) {
  return read_parsed(json, time, Timestamp::parse, "an RFC 3339 formatted date and time string");
}
JsonStatus read_scalar(const Json& json, Date& date) {
  return read_parsed(json, date, parse_date, "a formatted date string");
}
JsonStatus read_scalar(const Json& json, Url& url) { return read_parsed(json, url, Url::parse, "an absolute URL"); }

std::unexpected<JsonError> fault(std::string message) { return std::unexpected(JsonError{std::move(message)}); }

}  // namespace

namespace json_fault {

std::unexpected<JsonError> invalid_type(const Json& found, std::string_view expected) {
  return fault(std::format("invalid type: {}, expected {}", describe(found), expected));
}
std::unexpected<JsonError> invalid_value(const Json& found, std::string_view expected) {
  return fault(std::format("invalid value: {}, expected {}", describe(found), expected));
}
std::unexpected<JsonError> invalid_length(std::size_t found, std::string_view expected) {
  return fault(std::format("invalid length {}, expected {}", found, expected));
}
std::unexpected<JsonError> missing_field(std::string_view key) { return fault(std::format("missing field `{}`", key)); }
std::unexpected<JsonError> duplicate_field(std::string_view key) {
  return fault(std::format("duplicate field `{}`", key));
}

}  // namespace json_fault

JsonResult<std::size_t> read_variant_index(const Json& json, std::span<const std::string_view> names) {
  if (!json.is_string()) return invalid_type(json, list_choices(names));
  const auto found = std::ranges::find(names, *json.as_string());
  if (found != names.end()) return found - names.begin();
  return fault(std::format("unknown variant `{}`, expected {}", *json.as_string(), list_choices(names)));
}

template <JsonScalar T>
Json JsonCodec<T>::write(const T& value) {
  return write_scalar(value);
}

template <JsonScalar T>
JsonStatus JsonCodec<T>::read(const Json& json, T& value) {
  return read_scalar(json, value);
}

template struct JsonCodec<bool>;
template struct JsonCodec<std::uint8_t>;
template struct JsonCodec<std::uint16_t>;
template struct JsonCodec<std::uint32_t>;
template struct JsonCodec<std::uint64_t>;
template struct JsonCodec<std::int32_t>;
template struct JsonCodec<std::int64_t>;
template struct JsonCodec<float>;
template struct JsonCodec<double>;
template struct JsonCodec<std::string>;
template struct JsonCodec<Uuid>;
template struct JsonCodec<Timestamp>;
template struct JsonCodec<Date>;
template struct JsonCodec<Url>;
template struct JsonCodec<Json>;

}  // namespace tq_base
