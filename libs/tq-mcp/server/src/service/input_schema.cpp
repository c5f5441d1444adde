#include "service/input_schema.hpp"

#include "service/arguments.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;

Json or_null(std::string_view type) { return Json::array({type, "null"}); }

}  // namespace

void InputSchema::add(std::string_view key, const std::string&) {
  Json::Object schema{{"type", "string"}};
  if (max_text_chars_) schema.push_back({"maxLength", *max_text_chars_});
  add_property(key, std::move(schema));
  required_.emplace_back(key);
}

void InputSchema::add(std::string_view key, const std::optional<std::string>&) {
  add_property(key, {{"type", or_null("string")}});
}

void InputSchema::add(std::string_view key, const std::optional<std::uint64_t>&) {
  add_property(key, {{"type", or_null("integer")}, {"format", "uint"}, {"minimum", 0}, {"maximum", kLargestCount}});
}

void InputSchema::add(std::string_view key, const std::optional<bool>&) {
  add_property(key, {{"type", or_null("boolean")}});
}

void InputSchema::add(std::string_view key, const std::optional<std::vector<std::string>>&) {
  add_property(key, {{"type", or_null("array")}, {"items", Json::object({{"type", "string"}})}, {"default", nullptr}});
}

void InputSchema::add_property(std::string_view key, Json::Object schema) {
  schema.push_back({"description", descriptions_[properties_.size()]});
  properties_.push_back({std::string(key), Json::object(std::move(schema))});
}

Json InputSchema::to_json() const {
  Json schema = Json::object({{"$schema", "https://json-schema.org/draft/2020-12/schema"},
                              {"type", "object"},
                              {"properties", Json::object(properties_)}});
  if (!required_.empty()) schema.set("required", Json::array(required_));
  return schema.sorted();
}

}  // namespace tq_mcp
