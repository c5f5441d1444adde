#include "tq_pipeline/snippets.hpp"

#include "rewrites.hpp"
#include "tq_test/check.hpp"

namespace tq_pipeline {
namespace {

using tq_types::Snippet;

TEST(Snippets, MatchesTheWholeTranscriptWithOrWithoutACueWord) {
  const std::vector<Snippet> snippets = {
      {.trigger_phrase = "My Address", .expansion_template = "1 Main St, {{date}}"},
      {.trigger_phrase = "sig", .expansion_template = "rare", .usage_count = 3},
      {.trigger_phrase = "sig", .expansion_template = "usual", .usage_count = 7},
      {.trigger_phrase = "sig", .expansion_template = "later", .usage_count = 7},
      {.trigger_phrase = "sig", .expansion_template = "off", .enabled = false, .usage_count = 9},
      {.trigger_phrase = "sig", .expansion_template = std::string(4001, 'x'), .usage_count = 9},
      {.trigger_phrase = "insert don't-stop", .expansion_template = "whole"},
      {.trigger_phrase = "?!", .expansion_template = "no words"},
  };
  const auto expansion = [&](std::string_view text) {
    const auto match = match_snippet(text, snippets, {.date = "today"});
    return match ? match->expansion : "(none)";
  };
  expect_rewrites(expansion, {
                                 {"(my) address.", "1 Main St, today"},
                                 {"Insert my address!", "1 Main St, today"},
                                 {"Expand sig", "usual"},
                                 {"snippet - sig", "(none)"},
                                 {"snippet … sig", "usual"},
                                 {"insert don't-stop", "whole"},
                                 {"snippets sig", "(none)"},
                                 {"my address is secret", "(none)"},
                                 {"?!", "(none)"},
                             });
}

TEST(Snippets, CutsTheRenderedTextToWholeCharacters) {
  const Snippet snippet{.trigger_phrase = "quote", .expansion_template = "{{selection}}"};
  EXPECT_EQ(tq_test::must(match_snippet("quote", {&snippet, 1}, {.selection = repeated("é", 5000)})).expansion,
            repeated("é", 4000));
}

TEST(Snippets, ValidatesLengthsInCharacters) {
  const auto verdict = [](std::string trigger, std::string body) {
    return tq_test::error_text(validate_snippet({.trigger_phrase = trigger, .expansion_template = body}));
  };
  EXPECT_EQ(verdict(" " + repeated("é", 60) + " ", repeated("é", 4000)), "(no error)");
  EXPECT_EQ(verdict("  ", ""), "validation error: snippet trigger_phrase must not be empty");
  EXPECT_EQ(verdict(repeated("é", 61), ""), "validation error: snippet trigger_phrase exceeds 60 chars (61)");
  EXPECT_EQ(verdict("a", repeated(" ", 4001)),
            "validation error: snippet expansion_template exceeds 4000 chars (4001)");
}

}  // namespace
}  // namespace tq_pipeline
