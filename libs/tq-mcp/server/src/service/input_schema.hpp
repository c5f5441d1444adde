#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tq_base/json.hpp"

namespace tq_mcp {

/// Makes a JSON Schema from the same list of fields that reads a record, so that the two cannot drift apart.
class InputSchema {
 public:
  template <class Params>
  static tq_base::Json of() {
    InputSchema schema(Params::kDescriptions);
    if constexpr (requires { Params::kMaxTextChars; }) schema.max_text_chars_ = Params::kMaxTextChars;
    Params{}.json_fields(schema);
    return schema.to_json();
  }

  void add(std::string_view key, const std::string&);
  void add(std::string_view key, const std::optional<std::string>&);
  void add(std::string_view key, const std::optional<std::uint64_t>&);
  void add(std::string_view key, const std::optional<bool>&);
  void add(std::string_view key, const std::optional<std::vector<std::string>>&);

 private:
  explicit InputSchema(std::span<const char* const> descriptions) : descriptions_(descriptions) {}
  void add_property(std::string_view key, tq_base::Json::Object schema);
  tq_base::Json to_json() const;

  std::span<const char* const> descriptions_;
  /// Of the required texts.
  std::optional<std::size_t> max_text_chars_;
  tq_base::Json::Object properties_;
  tq_base::Json::Array required_;
};

}  // namespace tq_mcp
