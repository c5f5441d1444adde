#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tq_base/result.hpp"

namespace tq_base {

/// Why a text or a value could not be read.
struct JsonError {
  std::string message;
  /// The text is JSON, but holds more values than the reader would build.
  bool too_many_values = false;
  bool operator==(const JsonError&) const = default;
};

template <class T>
using JsonResult = Result<T, JsonError>;

struct JsonMember;

/// Any JSON value. No accessor throws: asking for the wrong type gives nothing, so `reply["choices"][0]["text"]` is
/// safe on whatever a peer sends. Objects keep their members in order. Records go through json_codec.hpp.
class Json {
 public:
  using Array = std::vector<Json>;
  using Object = std::vector<JsonMember>;

  Json();
  Json(std::nullptr_t);
  Json(std::same_as<bool> auto value) : Json(Value(value)) {}
  Json(std::signed_integral auto value)
      : Json(value < 0 ? Value(std::int64_t{value}) : Value(static_cast<std::uint64_t>(value))) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  Json(T value) : Json(Value(std::uint64_t{value})) {}
  /// Written in the shortest form that reads back as the same 32-bit value.
  Json(float value);
  Json(double value);
  Json(std::string text);
  Json(std::string_view text);
  Json(const char* text);
  Json(const Json&);
  Json(Json&&) noexcept;
  Json& operator=(const Json&);
  Json& operator=(Json&&) noexcept;
  ~Json();

  static Json array(Array items = {});
  /// `Json::object({{"id", 1}, {"method", "ping"}})`. The keys must differ.
  static Json object(Object members);
  static Json object();

  /// Refuses invalid UTF-8 and more than 128 levels of nesting. Of a repeated key the last value is kept. The error
  /// tells the place, and never quotes the text.
  static JsonResult<Json> parse(std::string_view text);
  /// Also refuses text of more than `max_values` values, each member's key counted as one, and stops before it holds
  /// more: a value takes 40 bytes or more in the tree and while it is built, where its text may take two.
  static JsonResult<Json> parse(std::string_view text, std::size_t max_values);

  /// Infinity and NaN are written as null, and ill-formed text with U+FFFD.
  std::string dump() const;
  /// Indented by two spaces, with no final line break.
  std::string dump_pretty() const;

  bool is_null() const;
  bool is_bool() const;
  /// Written without a fraction or an exponent: 3.0 is a number but no integer.
  bool is_integer() const;
  bool is_number() const;
  bool is_string() const;
  bool is_array() const;
  bool is_object() const;

  std::optional<bool> as_bool() const;
  std::optional<std::int64_t> as_i64() const;
  std::optional<std::uint64_t> as_u64() const;
  std::optional<double> as_f64() const;
  std::optional<std::string_view> as_string() const;

  /// Empty unless this is an array, or an object.
  std::span<const Json> items() const;
  std::span<Json> items();
  std::span<const JsonMember> members() const;
  std::span<JsonMember> members();

  const Json* find(std::string_view key) const;
  /// Null when there is no such member or item.
  const Json& operator[](std::string_view key) const;
  const Json& operator[](std::size_t index) const;

  /// Replaces the member or appends it. A value that is no object becomes one first.
  void set(std::string_view key, Json value);
  void erase(std::string_view key);
  /// A value that is no array becomes one first.
  void push_back(Json item);

  /// A copy with the members of every object in byte order of their keys.
  Json sorted() const;

  /// The order of members does not matter; an integer never equals a fraction.
  bool operator==(const Json& other) const;

 private:
  friend class JsonWriter;
  /// The signed alternative holds only negative numbers.
  using Value =
      std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, float, double, std::string, Array, Object>;
  explicit Json(Value&& value);

  Value value_;
};

struct JsonMember {
  std::string key;
  Json value;
  /// The parsed text gave this key more than once, which a record refuses.
  bool repeated = false;
};

}  // namespace tq_base
