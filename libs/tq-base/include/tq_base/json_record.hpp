#pragma once

#include <array>
#include <variant>

#include "tq_base/json_codec.hpp"

/// Ends a record whose JSON keys are its members' names, all required except the optionals:
///
///     struct KeychainRef {
///       std::string service;
///       std::string account;
///       TQ_JSON_RECORD(KeychainRef, service, account)
///     };
///
/// A record with other keys, defaults or a tag writes out the two members that this expands to; see `JsonFields`.
/// Writing keeps the order of the list. Reading skips unknown keys, refuses a repeated one, and also takes an array
/// of the values in order.
#define TQ_JSON_RECORD(Record, ...)                      \
  static constexpr std::string_view kJsonName = #Record; \
  void json_fields(auto& tq_fields) { TQ_RESCAN(TQ_ADD_FIELDS(__VA_ARGS__)) }

// A macro cannot call itself, but it can leave a call for the next scan.
#define TQ_ADD_FIELDS(member, ...) \
  tq_fields.add(#member, member);  \
  __VA_OPT__(TQ_ADD_MORE_FIELDS TQ_PARENTHESES(__VA_ARGS__))
#define TQ_ADD_MORE_FIELDS() TQ_ADD_FIELDS
#define TQ_PARENTHESES ()
#define TQ_RESCAN(...) TQ_RESCAN_4(TQ_RESCAN_4(TQ_RESCAN_4(TQ_RESCAN_4(TQ_RESCAN_4(TQ_RESCAN_4(__VA_ARGS__))))))
#define TQ_RESCAN_4(...) TQ_RESCAN_1(TQ_RESCAN_1(TQ_RESCAN_1(TQ_RESCAN_1(__VA_ARGS__))))
#define TQ_RESCAN_1(...) __VA_ARGS__

namespace tq_base {

/// How a field differs from the rule that it is required (unless it is an optional) and always written.
struct JsonFieldOptions {
  /// A missing key leaves the member's initial value.
  bool defaulted = false;
  /// A null is left out.
  bool omit_null = false;
};

/// The field list of one record, gathered by its `json_fields`, from which it is then read or written.
class JsonFields {
 public:
  /// `input` is what will be read; null when the list is for writing.
  explicit JsonFields(const Json* input);

  template <class T>
  void add(std::string_view key, T& member, JsonFieldOptions options = {}) {
    constexpr bool is_optional = requires { member = std::nullopt; };
    fields_.push_back({key, &member, options, &write_as<T>, &read_as<T>, is_optional});
  }

  /// The key that tells which alternative a record holds; it must be the first field. Each alternative has a
  /// `static constexpr std::string_view kJsonTag`, and its own fields, if any, follow with `add_alternative`.
  template <class... Alternatives>
  void add_tag(std::string_view key, std::variant<Alternatives...>& choice) {
    static constexpr std::array kTags{Alternatives::kJsonTag...};
    if (const auto index = add_tag(key, kTags, choice.index())) {
      ((kTags[*index] == Alternatives::kJsonTag ? void(choice = Alternatives{}) : void()), ...);
    }
  }

  template <class... Alternatives>
  void add_alternative(std::variant<Alternatives...>& choice) {
    std::visit(
        [this](auto& alternative) {
          if constexpr (requires { alternative.json_fields(*this); }) alternative.json_fields(*this);
        },
        choice);
  }

  Json write() const;
  JsonStatus read(std::string_view record_name) const;

 private:
  struct Field {
    std::string_view key;
    void* member;
    JsonFieldOptions options;
    Json (*write)(const void* member);
    JsonStatus (*read)(const Json& json, void* member);
    bool is_optional = false;
  };

  template <class T>
  static Json write_as(const void* member) {
    return JsonCodec<T>::write(*static_cast<const T*>(member));
  }
  template <class T>
  static JsonStatus read_as(const Json& json, void* member) {
    return JsonCodec<T>::read(json, *static_cast<T*>(member));
  }

  /// Gives the alternative that the input names, when there is an input and it names one.
  std::optional<std::size_t> add_tag(std::string_view key, std::span<const std::string_view> tags, std::size_t held);
  JsonStatus read_object() const;
  JsonStatus read_array(std::string_view record_name) const;

  const Json* input_;
  std::vector<Field> fields_;
  std::string_view tag_;
  JsonStatus tag_status_;
};

template <class Record>
  requires requires { Record::kJsonName; }
struct JsonCodec<Record> {
  static Json write(const Record& record) {
    JsonFields fields(nullptr);
    // One list serves both directions; a list for writing changes nothing.
    const_cast<Record&>(record).json_fields(fields);
    return fields.write();
  }
  static JsonStatus read(const Json& json, Record& record) {
    JsonFields fields(&json);
    record.json_fields(fields);
    return fields.read(Record::kJsonName);
  }
};

}  // namespace tq_base
