#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tq_base/enum_names.hpp"
#include "tq_base/json.hpp"
#include "tq_base/time.hpp"
#include "tq_base/url.hpp"
#include "tq_base/uuid.hpp"

// Typed values to and from JSON. Records are declared with json_record.hpp.
namespace tq_base {

using JsonStatus = JsonResult<void>;

/// Specialise it, with `write` and `read` as below, for a type whose JSON form is its own.
template <class T>
struct JsonCodec;

template <class T>
Json to_json(const T& value) {
  return JsonCodec<T>::write(value);
}

template <class T>
JsonResult<T> from_json(const Json& json) {
  T value{};
  TQ_CHECK(JsonCodec<T>::read(json, value));
  return value;
}

template <class T>
JsonResult<T> from_json_text(std::string_view text) {
  TQ_TRY(const Json json, Json::parse(text));
  return from_json<T>(json);
}

/// The reader's complaints, for codecs of one's own.
namespace json_fault {
std::unexpected<JsonError> invalid_type(const Json& found, std::string_view expected);
std::unexpected<JsonError> invalid_value(const Json& found, std::string_view expected);
std::unexpected<JsonError> invalid_length(std::size_t found, std::string_view expected);
std::unexpected<JsonError> missing_field(std::string_view key);
std::unexpected<JsonError> duplicate_field(std::string_view key);
}  // namespace json_fault

/// The place in `names` of the name that `json` holds.
JsonResult<std::size_t> read_variant_index(const Json& json, std::span<const std::string_view> names);

template <class T, class... Types>
concept OneOf = (std::same_as<T, Types> || ...);

template <class T>
concept JsonScalar = OneOf<T, bool, std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t, std::int32_t,
                           std::int64_t, float, double, std::string, Uuid, Timestamp, Date, Url, Json>;

/// A number that does not fit its type is refused. A `Json` passes as it is.
template <JsonScalar T>
struct JsonCodec<T> {
  static Json write(const T& value);
  static JsonStatus read(const Json& json, T& value);
};

template <NamedEnum E>
struct JsonCodec<E> {
  static Json write(E value) { return enum_name(value); }
  static JsonStatus read(const Json& json, E& value) {
    TQ_TRY(const auto index, read_variant_index(json, kEnumNames<E>));
    value = static_cast<E>(index);
    return {};
  }
};

template <class T>
struct JsonCodec<std::optional<T>> {
  static Json write(const std::optional<T>& value) { return value ? to_json(*value) : Json(); }
  static JsonStatus read(const Json& json, std::optional<T>& value) {
    value.reset();
    if (json.is_null()) return {};
    value = T{};
    return JsonCodec<T>::read(json, *value);
  }
};

template <class List>
  requires OneOf<List, std::vector<typename List::value_type>, std::set<typename List::value_type>>
struct JsonCodec<List> {
  static Json write(const List& list) {
    Json::Array items;
    items.reserve(list.size());
    for (const auto& item : list) items.push_back(to_json(item));
    return Json::array(std::move(items));
  }
  static JsonStatus read(const Json& json, List& list) {
    if (!json.is_array()) return json_fault::invalid_type(json, "a sequence");
    list.clear();
    for (const Json& item : json.items()) {
      typename List::value_type value{};
      TQ_CHECK(JsonCodec<typename List::value_type>::read(item, value));
      list.insert(list.end(), std::move(value));
    }
    return {};
  }
};

template <class First, class Second>
struct JsonCodec<std::pair<First, Second>> {
  static Json write(const std::pair<First, Second>& pair) {
    return Json::array({to_json(pair.first), to_json(pair.second)});
  }
  static JsonStatus read(const Json& json, std::pair<First, Second>& pair) {
    if (!json.is_array()) return json_fault::invalid_type(json, "a tuple of size 2");
    if (json.items().size() != 2) return json_fault::invalid_length(json.items().size(), "a tuple of size 2");
    TQ_CHECK(JsonCodec<First>::read(json[0], pair.first));
    return JsonCodec<Second>::read(json[1], pair.second);
  }
};

/// An object. The key is any type that is written as a string.
template <class Key, class T, class Compare>
struct JsonCodec<std::map<Key, T, Compare>> {
  static Json write(const std::map<Key, T, Compare>& map) {
    Json::Object members;
    for (const auto& [key, value] : map) members.push_back({std::string(*to_json(key).as_string()), to_json(value)});
    return Json::object(std::move(members));
  }
  static JsonStatus read(const Json& json, std::map<Key, T, Compare>& map) {
    if (!json.is_object()) return json_fault::invalid_type(json, "a map");
    map.clear();
    for (const JsonMember& member : json.members()) {
      TQ_TRY(auto key, from_json<Key>(member.key));
      TQ_CHECK(JsonCodec<T>::read(member.value, map[std::move(key)]));
    }
    return {};
  }
};

}  // namespace tq_base
