#include <gmock/gmock.h>

#include "tq_mcp/tool_calls.hpp"
#include "tq_test/check.hpp"

namespace tq_mcp {
namespace {

using tq_test::json;

std::string verdict(const std::string& schema, const std::string& arguments) {
  const auto result = validate_tool_arguments(json(schema), json(arguments));
  return result ? "ok" : result.error().message;
}

TEST(Arguments, AreCheckedAsAWhole) {
  EXPECT_EQ(verdict("{}", "[]"), "tool arguments must be a JSON object");
  EXPECT_EQ(verdict(R"({"type":"array"})", "{}"), "unsupported root inputSchema type 'array', expected 'object'");
  EXPECT_EQ(verdict(R"({"required":[1,"a","b"]})", R"({"a":null})"), "missing required argument 'b'");
  EXPECT_EQ(verdict(R"({"additionalProperties":false,"properties":{"a":true}})", R"({"z":1,"b":1,"a":1})"),
            "unexpected argument 'b' (additionalProperties=false)");
  EXPECT_EQ(verdict(R"({"additionalProperties":{}})", R"({"z":1})"), "ok");
}

TEST(Arguments, AreCheckedOneByOne) {
  for (const auto& [property, value, expected] : std::vector<std::array<std::string, 3>>{
           {R"({"type":["string","null"]})", "null", "ok"},
           {R"({"type":"custom"})", "1", "ok"},
           {R"({"type":"integer"})", "3.0", R"(argument 'a' does not match expected JSON schema type "integer")"},
           {R"({"type":[]})", "1", "argument 'a' does not match expected JSON schema type []"},
           {R"({"enum":[1]})", "1", "ok"},
           {R"({"enum":[1]})", "1.0", "argument 'a' must be one of the allowed enum values"},
           {R"({"minimum":5,"maximum":5})", "5", "ok"},
           {R"({"minimum":5})", "3", "argument 'a' value 3 is below minimum 5"},
           {R"({"maximum":1e-7})", "1e20", "argument 'a' value 100000000000000000000 exceeds maximum 0.0000001"},
           {R"({"minLength":4})", R"("ééé")", "argument 'a' length 3 is below minLength 4"},
           {R"({"minLength":9.0,"maxLength":2})", R"("ééé")", "argument 'a' length 3 exceeds maxLength 2"},
           {R"({"type":"object","required":["inner"]})", "{}", "ok"},
       }) {
    EXPECT_EQ(verdict(R"({"properties":{"a":)" + property + "}}", R"({"a":)" + value + "}"), expected) << property;
  }
}

TEST(Arguments, MatchJsonTypesByNameAndAnUnknownNameTakesAnyValue) {
  for (const auto& [value, matches] : std::vector<std::pair<std::string, std::string>>{
           {"null", "null"},
           {"false", "boolean"},
           {R"("1")", "string"},
           {"-5", "integer number"},
           {"18446744073709551615", "integer number"},
           {"3.0", "number"},
           {"1e2", "number"},
           {"[]", "array"},
           {"{}", "object"},
       }) {
    std::string found;
    for (const char* type : {"null", "boolean", "string", "integer", "number", "array", "object"}) {
      if (value_matches_json_type(json(value), type)) found += found.empty() ? type : std::string(" ") + type;
    }
    EXPECT_EQ(found, matches) << value;
    EXPECT_TRUE(value_matches_json_type(json(value), "Integer")) << value;
  }
}

TEST(Arguments, PreviewIsSortedScrubbedAndShort) {
  EXPECT_THAT(
      format_sanitized_args_preview(json(R"({"to":"me@example.com","auth":"Bearer abcdefghijklmnop12345678"})")),
      testing::MatchesRegex(R"(\{"auth":"(Bearer )?\[REDACTED[A-Z_]*\]","to":"me@example.com"\})"));
  EXPECT_EQ(format_sanitized_args_preview(tq_base::Json::object({{"a", std::string(400, 'x')}})),
            R"({"a":")" + std::string(294, 'x'));
}

}  // namespace
}  // namespace tq_mcp
