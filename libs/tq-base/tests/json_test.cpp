#include <cmath>

#include "tq_base/json_record.hpp"
#include "tq_test/check.hpp"

namespace tq_base {
namespace {

using tq_test::error_text;
using tq_test::json;
using tq_test::must;

enum class Size { Small, ExtraLarge };
TQ_ENUM_NAMES(Size, "small", "extra_large")

struct Order {
  std::uint32_t count = 0;
  Size size{};
  std::optional<float> weight;
  TQ_JSON_RECORD(Order, count, size, weight)
};

struct Reply {
  bool is_error = true;
  std::optional<std::string> note;

  static constexpr std::string_view kJsonName = "Reply";
  void json_fields(auto& fields) {
    fields.add("isError", is_error, {.defaulted = true});
    fields.add("note", note, {.omit_null = true});
  }
};

TEST(Json, WritesMembersInOrderCompactAndPretty) {
  const Json value = Json::object({{"z", Json::array({1, "é\n\"\x01", nullptr})}, {"a", Json::object()}});
  EXPECT_EQ(value.dump(), R"({"z":[1,"é\n\"\u0001",null],"a":{}})");
  EXPECT_EQ(value.sorted().dump_pretty(), R"({
  "a": {},
  "z": [
    1,
    "é\n\"\u0001",
    null
  ]
})");
  EXPECT_EQ(Json("a\xff").dump(), "\"a\uFFFD\"");
}

TEST(Json, WritesNumbersInTheirShortestForm) {
  const std::pair<Json, std::string_view> rows[] = {
      {0.2f, "0.2"},    {double{0.2f}, "0.20000000298023224"},
      {24.0f, "24.0"},  {100000.0f, "100000.0"},
      {1e30f, "1e+30"}, {INFINITY, "null"},
      {-3, "-3"},       {UINT64_MAX, "18446744073709551615"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(value.dump(), text);
  EXPECT_NE(json("1"), json("1.0"));
}

TEST(Json, RefusesBadTextWithoutQuotingIt) {
  const std::pair<std::string, std::string_view> rows[] = {
      {"", "unexpected end of input at line 1 column 0"},
      {"{\n\"key\": s3cret}", "syntax error at line 2 column 8"},
      {"{} x", "syntax error at line 1 column 4"},
      {std::string("{}\0x", 4), "syntax error at line 1 column 3"},
      {"1e999", "number out of range at line 1 column 5"},
      {"\"\xc3\"", "invalid UTF-8"},
      {std::string(100'000, '['), "recursion limit exceeded"},
  };
  for (const auto& [text, message] : rows) EXPECT_EQ(error_text(Json::parse(text)), message);
}

// Values and keys count alike, containers too, and the reader stops at the first past the bound, whatever follows.
TEST(Json, RefusesMoreValuesThanItIsAllowedToBuild) {
  const std::pair<std::string_view, bool> rows[] = {
      {"[1,2]", true},   {"[1,2,3]", false},    {R"({"a":1})", true},  {R"({"a":1,"b":2})", false},
      {"[[],[]]", true}, {"[[],[],[]]", false}, {"[1,2,3,4,x", false},
  };
  for (const auto& [text, kept] : rows) {
    const auto parsed = Json::parse(text, 3);
    if (kept) {
      EXPECT_EQ(parsed, json(text)) << text;
    } else {
      EXPECT_EQ(parsed, std::unexpected(JsonError{"more than 3 values", true})) << text;
    }
  }
  EXPECT_FALSE(Json::parse("[1,", 3).error().too_many_values);
}

TEST(Json, LookUpsOnTheWrongShapeGiveNothing) {
  Json reply = json(R"({"choices": [{"text": "old", "text": "hi"}]})");
  EXPECT_EQ(reply["choices"][0]["text"].as_string(), "hi");
  EXPECT_TRUE(reply["choices"]["text"][7]["deeper"].is_null());
  reply = reply["choices"];
  EXPECT_EQ(reply.dump(), R"([{"text":"hi"}])");
}

TEST(JsonRecord, ReadsObjectsAndArraysAndWritesTheDeclaredOrder) {
  for (const auto* text : {R"({"size":"extra_large","x":1,"x":2,"count":2})", R"([2,"extra_large",null])"}) {
    EXPECT_EQ(to_json(must(from_json_text<Order>(text))).dump(), R"({"count":2,"size":"extra_large","weight":null})");
  }
  EXPECT_EQ(to_json(must(from_json_text<Reply>("{}"))).dump(), R"({"isError":true})");
  EXPECT_EQ(enum_debug_name(Size::ExtraLarge), "ExtraLarge");
}

TEST(JsonRecord, SaysWhatIsWrong) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {R"({"count":1})", "missing field `size`"},
      {R"({"count":1,"count":1})", "duplicate field `count`"},
      {R"({"count":"1"})", R"(invalid type: string "1", expected u32)"},
      {R"({"count":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"count":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"count":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"weight":1e39})", "invalid value: floating point `1e+39`, expected f32"},
      {R"({"size":"Small"})", "unknown variant `Small`, expected `small` or `extra_large`"},
      {"[1]", "invalid length 1, expected struct Order with 3 elements"},
      {"true", "invalid type: boolean `true`, expected struct Order"},
  };
  for (const auto& [text, message] : rows) EXPECT_EQ(error_text(from_json_text<Order>(text)), message);
}

TEST(JsonCodec, MapsAreObjectsWhateverTheirKeys) {
  using Switches = std::map<Uuid, bool>;
  const Json stored = json(R"({"00000000-0000-0000-0000-000000000001": true})");
  EXPECT_EQ(to_json(must(from_json<Switches>(stored))), stored);
  EXPECT_EQ(error_text(from_json_text<Switches>(R"({"a": true})")),
            R"(invalid value: string "a", expected a formatted UUID string)");
}

}  // namespace
}  // namespace tq_base
