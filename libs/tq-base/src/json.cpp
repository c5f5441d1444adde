#include "tq_base/json.hpp"

#include <algorithm>
#include <limits>

namespace tq_base {
namespace {

const Json& null_json() {
  static const Json null;
  return null;
}

template <class T>
std::optional<T> value_if(const T* value) {
  return value ? std::optional(*value) : std::nullopt;
}

template <class Item>
std::span<Item> span_if(auto* list) {
  return list ? std::span<Item>(*list) : std::span<Item>();
}

bool same_members(const Json& a, const Json& b) {
  return a.members().size() == b.members().size() && std::ranges::all_of(a.members(), [&](const JsonMember& member) {
           const Json* other = b.find(member.key);
           return other && *other == member.value;
         });
}

void sort_members(Json& json) {
  std::ranges::sort(json.members(), {}, &JsonMember::key);
  for (JsonMember& member : json.members()) sort_members(member.value);
  for (Json& item : json.items()) sort_members(item);
}

}  // namespace

Json::Json() = default;
Json::Json(std::nullptr_t) {}
Json::Json(float value) : value_(value) {}
Json::Json(double value) : value_(value) {}
Json::Json(std::string text) : value_(std::move(text)) {}
Json::Json(std::string_view text) : value_(std::string(text)) {}
Json::Json(const char* text) : value_(std::string(text)) {}
Json::Json(Value&& value) : value_(std::move(value)) {}
Json::Json(const Json&) = default;
Json::Json(Json&&) noexcept = default;
Json::~Json() = default;

// `other` may lie inside this value, so it is taken out before anything is destroyed.
Json& Json::operator=(const Json& other) { return *this = Json(other); }
Json& Json::operator=(Json&& other) noexcept {
  Value taken = std::move(other.value_);
  value_ = std::move(taken);
  return *this;
}

Json Json::array(Array items) { return Json(Value(std::move(items))); }
Json Json::object(Object members) { return Json(Value(std::move(members))); }
Json Json::object() { return object({}); }

bool Json::is_null() const { return std::holds_alternative<std::nullptr_t>(value_); }
bool Json::is_bool() const { return as_bool().has_value(); }
bool Json::is_integer() const { return as_i64() || as_u64(); }
bool Json::is_number() const { return as_f64().has_value(); }
bool Json::is_string() const { return as_string().has_value(); }
bool Json::is_array() const { return std::holds_alternative<Array>(value_); }
bool Json::is_object() const { return std::holds_alternative<Object>(value_); }

std::optional<bool> Json::as_bool() const { return value_if(std::get_if<bool>(&value_)); }

std::optional<std::uint64_t> Json::as_u64() const { return value_if(std::get_if<std::uint64_t>(&value_)); }

std::optional<std::int64_t> Json::as_i64() const {
  if (const auto value = as_u64(); value && std::in_range<std::int64_t>(*value)) return *value;
  return value_if(std::get_if<std::int64_t>(&value_));
}

std::optional<double> Json::as_f64() const {
  if (const auto value = as_u64()) return static_cast<double>(*value);
  if (const auto value = as_i64()) return static_cast<double>(*value);
  if (const auto* value = std::get_if<float>(&value_)) return *value;
  return value_if(std::get_if<double>(&value_));
}

std::optional<std::string_view> Json::as_string() const {
  const auto* text = std::get_if<std::string>(&value_);
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

std::span<const Json> Json::items() const { return span_if<const Json>(std::get_if<Array>(&value_)); }
std::span<Json> Json::items() { return span_if<Json>(std::get_if<Array>(&value_)); }
std::span<const JsonMember> Json::members() const { return span_if<const JsonMember>(std::get_if<Object>(&value_)); }
std::span<JsonMember> Json::members() { return span_if<JsonMember>(std::get_if<Object>(&value_)); }

const Json* Json::find(std::string_view key) const {
  const auto found = std::ranges::find(members(), key, &JsonMember::key);
  return found == members().end() ? nullptr : &found->value;
}

const Json& Json::operator[](std::string_view key) const {
  const Json* member = find(key);
  return member ? *member : null_json();
}

const Json& Json::operator[](std::size_t index) const { return index < items().size() ? items()[index] : null_json(); }

void Json::set(std::string_view key, Json value) {
  if (!is_object()) value_ = Object();
  auto& object = std::get<Object>(value_);
  if (const auto found = std::ranges::find(object, key, &JsonMember::key); found != object.end()) {
    found->value = std::move(value);
  } else {
    object.push_back({std::string(key), std::move(value)});
  }
}

void Json::erase(std::string_view key) {
  if (auto* object = std::get_if<Object>(&value_)) {
    std::erase_if(*object, [&](const JsonMember& member) { return member.key == key; });
  }
}

void Json::push_back(Json item) {
  if (!is_array()) value_ = Array();
  std::get<Array>(value_).push_back(std::move(item));
}

Json Json::sorted() const {
  Json copy = *this;
  sort_members(copy);
  return copy;
}

bool Json::operator==(const Json& other) const {
  if (is_object()) return other.is_object() && same_members(*this, other);
  if (is_array()) return other.is_array() && std::ranges::equal(items(), other.items());
  if (is_string()) return as_string() == other.as_string();
  // A scalar has one written form, whatever its width.
  return dump() == other.dump();
}

}  // namespace tq_base
