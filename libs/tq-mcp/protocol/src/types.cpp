#include "tq_mcp/types.hpp"

namespace tq_mcp {
namespace {

using tq_base::Json;
using tq_base::JsonFields;

constexpr tq_base::JsonFieldOptions kOmissible{.defaulted = true, .omit_null = true};

JsonFields fields_of(Tool& tool, const Json* input) {
  JsonFields fields(input);
  fields.add("name", tool.name);
  fields.add("title", tool.title, kOmissible);
  fields.add("description", tool.description, kOmissible);
  fields.add("inputSchema", tool.input_schema);
  fields.add("annotations", tool.annotations, kOmissible);
  return fields;
}

JsonFields fields_of(CallToolResult& result, const Json* input) {
  JsonFields fields(input);
  // Some servers leave the content out beside a structured result.
  fields.add("content", result.content, {.defaulted = input && input->find("structuredContent")});
  fields.add("structuredContent", result.structured_content, kOmissible);
  fields.add("isError", result.is_error, kOmissible);
  fields.add("_meta", result.meta, kOmissible);
  return fields;
}

tq_base::JsonStatus require_object(const Json& json, std::string_view expected) {
  if (!json.is_object()) return tq_base::json_fault::invalid_type(json, expected);
  return {};
}

}  // namespace

CallToolResult CallToolResult::of_text(std::string text, bool is_error) {
  return {.content = {Json::object({{"type", "text"}, {"text", std::move(text)}})}, .is_error = is_error};
}

}  // namespace tq_mcp

namespace tq_base {

using tq_mcp::CallToolResult;
using tq_mcp::Tool;

Json JsonCodec<Tool>::write(const Tool& tool) {
  Tool copy = tool;
  return tq_mcp::fields_of(copy, nullptr).write();
}

JsonStatus JsonCodec<Tool>::read(const Json& json, Tool& tool) {
  TQ_CHECK(tq_mcp::require_object(json, "struct Tool"));
  TQ_CHECK(tq_mcp::fields_of(tool, &json).read("Tool"));
  return tq_mcp::require_object(tool.input_schema, "a map");
}

Json JsonCodec<CallToolResult>::write(const CallToolResult& result) {
  CallToolResult copy = result;
  return tq_mcp::fields_of(copy, nullptr).write();
}

JsonStatus JsonCodec<CallToolResult>::read(const Json& json, CallToolResult& result) {
  TQ_CHECK(tq_mcp::require_object(json, "struct CallToolResult"));
  TQ_CHECK(tq_mcp::fields_of(result, &json).read("CallToolResult"));
  for (const Json& item : result.content) {
    if (!item["type"].is_string()) return json_fault::missing_field("type");
  }
  return {};
}

}  // namespace tq_base
