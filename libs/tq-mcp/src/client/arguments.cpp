#include <algorithm>
#include <array>
#include <charconv>
#include <format>

#include "tq_base/unicode.hpp"
#include "tq_mcp/tool_calls.hpp"
#include "tq_security/pii.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;

template <class... Values>
std::unexpected<McpError> invalid(std::format_string<Values...> text, Values&&... values) {
  return fail(McpError::InvalidArguments, std::format(text, std::forward<Values>(values)...));
}

/// The shortest form that reads back as the same number, never with an exponent.
std::string decimal(double number) {
  std::array<char, 400> digits;
  return {digits.data(), std::to_chars(digits.begin(), digits.end(), number, std::chars_format::fixed).ptr};
}

bool fits_type(const Json& value, const Json& type) {
  const auto accepts = [&](const Json& name) {
    return name.is_string() && value_matches_json_type(value, *name.as_string());
  };
  if (type.is_array()) return std::ranges::any_of(type.items(), accepts);
  return !type.is_string() || accepts(type);
}

McpResult<void> check_range(std::string_view key, double number, const Json& schema) {
  if (const auto minimum = schema["minimum"].as_f64(); minimum && number < *minimum) {
    return invalid("argument '{}' value {} is below minimum {}", key, decimal(number), decimal(*minimum));
  }
  if (const auto maximum = schema["maximum"].as_f64(); maximum && number > *maximum) {
    return invalid("argument '{}' value {} exceeds maximum {}", key, decimal(number), decimal(*maximum));
  }
  return {};
}

McpResult<void> check_length(std::string_view key, std::size_t length, const Json& schema) {
  if (const auto minimum = schema["minLength"].as_u64(); minimum && length < *minimum) {
    return invalid("argument '{}' length {} is below minLength {}", key, length, *minimum);
  }
  if (const auto maximum = schema["maxLength"].as_u64(); maximum && length > *maximum) {
    return invalid("argument '{}' length {} exceeds maxLength {}", key, length, *maximum);
  }
  return {};
}

McpResult<void> check_property(std::string_view key, const Json& value, const Json& schema) {
  if (!fits_type(value, schema["type"])) {
    return invalid("argument '{}' does not match expected JSON schema type {}", key, schema["type"].dump());
  }
  if (schema["enum"].is_array() && !std::ranges::contains(schema["enum"].items(), value)) {
    return invalid("argument '{}' must be one of the allowed enum values", key);
  }
  if (const auto number = value.as_f64()) return check_range(key, *number, schema);
  if (const auto text = value.as_string()) return check_length(key, tq_base::count_chars(*text), schema);
  return {};
}

McpResult<void> check_keys(const Json& schema, const Json& arguments) {
  for (const Json& required : schema["required"].items()) {
    const auto key = required.as_string();
    if (key && !arguments.find(*key)) return invalid("missing required argument '{}'", *key);
  }
  if (schema["additionalProperties"].as_bool() != false) return {};
  for (const tq_base::JsonMember& argument : arguments.members()) {
    if (!schema["properties"].find(argument.key)) {
      return invalid("unexpected argument '{}' (additionalProperties=false)", argument.key);
    }
  }
  return {};
}

}  // namespace

bool value_matches_json_type(const Json& value, std::string_view type) {
  if (type == "null") return value.is_null();
  if (type == "boolean") return value.is_bool();
  if (type == "string") return value.is_string();
  if (type == "number") return value.is_number();
  if (type == "integer") return value.is_integer();
  if (type == "array") return value.is_array();
  if (type == "object") return value.is_object();
  return true;
}

McpResult<void> validate_tool_arguments(const Json& input_schema, const Json& arguments) {
  if (!arguments.is_object()) return invalid("tool arguments must be a JSON object");
  if (const auto type = input_schema["type"].as_string(); type && type != "object") {
    return invalid("unsupported root inputSchema type '{}', expected 'object'", *type);
  }
  const Json in_key_order = arguments.sorted();
  TQ_CHECK(check_keys(input_schema, in_key_order));
  for (const tq_base::JsonMember& argument : in_key_order.members()) {
    TQ_CHECK(check_property(argument.key, argument.value, input_schema["properties"][argument.key]));
  }
  return {};
}

std::string format_sanitized_args_preview(const Json& arguments) {
  constexpr std::size_t kPreviewChars = 300;
  return tq_types::clamp_context_window(tq_security::scrub_text(arguments.sorted().dump()).text, kPreviewChars);
}

}  // namespace tq_mcp
