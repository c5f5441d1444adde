#include "tq_context/at_file.hpp"

#include <gtest/gtest.h>

namespace tq_context {
namespace {

const RepoIndex kIndex{.files = {{"src/main.rs"}, {"src/config/loader.rs"}, {"docs/übersicht.md"}},
                       .symbols = {{"ParseConfig"}, {"parse_config"}, {"save"}, {"state"}, {"checkout"}, {"setup"}}};

std::string resolved(std::string_view text, const AtResolveOptions& options = {}) {
  return apply_resolved_references(text, resolve_spoken_at_references(text, kIndex, options));
}

void expect_resolved(std::initializer_list<std::pair<std::string_view, std::string_view>> rows) {
  for (const auto& [text, expected] : rows) EXPECT_EQ(resolved(text), expected);
}

TEST(AtFile, ResolvesTypedAndSpokenReferences) {
  expect_resolved({
      {"open  @main.rs, then\nrun it", "open  @src/main.rs, then\nrun it"},
      {"look at src slash main dot rs please", "look @src/main.rs please"},
      {"🎉 at übersicht markdown", "🎉 @docs/übersicht.md"},
      {"see at loader. Dot rs", "see @src/config/loader.rs. Dot rs"},
      {"(@ParseConfig).", "(ParseConfig)."},
      {"parse_config()", "parse_config()"},
      {"[\"parse config\"]!", "[\"ParseConfig\"]!"},
  });
}

TEST(AtFile, ResolvesBareNamesOnlyWhenAskedTo) {
  expect_resolved({
      {"open the config loader", "open the @src/config/loader.rs"},
      {"config loader dot rs", "config @src/config/loader.rs"},
      {"parse the config", "ParseConfig"},
      {"run set up now", "run setup now"},
      {"Checkout", "checkout"},
  });
  EXPECT_EQ(resolved("open the config loader", {.resolve_spoken_at = false}), "open the config loader");
  EXPECT_EQ(resolved("open the config loader", {.min_score = 0.9f}), "open the config loader");
}

TEST(AtFile, LeavesOrdinarySpeechAlone) {
  for (const std::string_view text : {"", " ?! ( ", "@", "at", "save it now", "now save", "Save", "State",
                                      "looking at? Main", "look at it. Main", "parse, config"}) {
    EXPECT_EQ(resolved(text), text);
  }
}

TEST(AtFile, ReportsSpansInTheOrderOfTheText) {
  const auto references =
      resolve_spoken_at_references("é parse config or at main dot rs.", kIndex, {.max_candidates = 0});
  ASSERT_EQ(references.size(), 2u);
  EXPECT_EQ(references[0].spoken, "parse config");
  EXPECT_EQ(std::pair(references[0].start, references[0].end), std::pair(3uz, 15uz));
  EXPECT_EQ(references[0].candidates.size(), 1u);
  EXPECT_EQ(references[1].spoken, "at main dot rs");
  EXPECT_FLOAT_EQ(references[1].score, 0.99f);
}

TEST(AtFile, AppliesNoSpanThatOverlapsOrLiesOutside) {
  const std::vector<ResolvedReference> references = {{.insert_text = "B", .start = 2, .end = 5},
                                                     {.insert_text = "A", .start = 1, .end = 3},
                                                     {.insert_text = "C", .start = 5, .end = 7},
                                                     {.insert_text = "D", .start = 9, .end = 4}};
  EXPECT_EQ(apply_resolved_references("012345", references), "0A345");
}

TEST(AtFile, GetsThroughAMegabyteOfAnything) {
  for (const std::string_view piece : {"é\u0301", "config_", "look at it. ", "\xff("}) {
    std::string text;
    while (text.size() < 1 << 20) text += piece;
    EXPECT_TRUE(resolved(text + " and @main.rs") == text + " and @src/main.rs") << piece;
  }
}

}  // namespace
}  // namespace tq_context
