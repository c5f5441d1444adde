#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "ranker.hpp"

namespace tq_context {
namespace {

using Texts = std::vector<std::string>;

TEST(Similarity, SplitsIdentifiers) {
  EXPECT_EQ(split_identifier_tokens("XMLReader2Go"), (Texts{"xml", "reader", "2", "go"}));
  EXPECT_EQ(split_identifier_tokens("-my-file.test"), (Texts{"my", "file", "test"}));
  EXPECT_EQ(split_identifier_tokens("großÄrger_日本"), (Texts{"groß", "Ärger", "日本"}));
}

TEST(Similarity, MeasuresCharactersAndTokens) {
  EXPECT_NEAR(jaro_winkler("martha", "marhta"), 0.961, 0.001);
  EXPECT_NEAR(jaro_winkler("mårthå", "mårhtå"), 0.961, 0.001);
  EXPECT_NEAR(jaro_winkler("dixon", "dicksonx"), 0.813, 0.001);
  EXPECT_NEAR(jaro_winkler("abcd", "axyz"), 0.55, 0.001);
  EXPECT_EQ(jaro_winkler("", ""), 1);
  EXPECT_EQ(jaro_winkler("abc", ""), 0);

  EXPECT_FLOAT_EQ(ordered_subsequence_ratio(Texts{"con", "laoder"}, Texts{"src", "config", "loader"}),
                  0.75f + 0.5f / 3);
  EXPECT_FLOAT_EQ(ordered_subsequence_ratio(Texts{"config", "loader"}, Texts{"loader", "config"}), 0.5f);
  EXPECT_EQ(ordered_subsequence_ratio(Texts{"co"}, Texts{"configuration"}), 0);
}

TEST(Scoring, ScoresFilesAsTypedOrSpoken) {
  const IndexedFile file{"src/config/loader.rs"};
  const std::pair<std::string_view, float> rows[] = {
      {"@SRC/Config/loader.rs", 1},
      {"At loader", 0.94f},
      {"config loader", 0.90f * 0.92f},
      {"@config underscore loader", 0.90f},
      {"loader dot dot rs", 0.99f},
      {"loader Rust", 0.99f},
      {"loader point python", 0.94f * 0.45f},
      {"dot rs", 0.05f},
      {"@src forward slash config slash loader", 0.96f},
      {"@src/loader", (0.75f + 0.5f / 3) * 0.3f + 0.25f + jaro_winkler("srcloader", "srcconfigloader") * 0.2f},
      {"@config", 0.9f * (0.75f + 0.25f / 3) * 0.65f + 0.9f * jaro_winkler("config", "srcconfigloader") * 0.35f},
  };
  for (const auto& [query, expected] : rows)
    EXPECT_FLOAT_EQ(score(ParsedQuery(query), Target(file)), expected) << query;
}

TEST(Scoring, ScoresSymbols) {
  const IndexedSymbol symbol{"parseConfig"};
  const std::pair<std::string_view, float> rows[] = {
      {"parseConfig", 1},
      {"PARSECONFIG", 0.98f},
      {"parse config", 0.96f},
      {"par secon fig", 0.95f},
      {"parse config dot ts", 0.24f},
      {"window", 0},
      {"config", 0.875f * 0.62f + jaro_winkler("config", "parseconfig") * 0.38f},
  };
  for (const auto& [query, expected] : rows)
    EXPECT_FLOAT_EQ(score(ParsedQuery(query), Target(symbol)), expected) << query;
}

TEST(Ranking, MergesNamesakesAndPutsShorterTextsFirst) {
  const RepoIndex index{.files = {{"b/save.rs"}, {"long/save.rs"}, {"a/save.rs"}, {"x.c"}},
                        .symbols = {{"save", "b/save.rs", {}, 7, 1, SymbolKind::Method}, {"save", "a/save.rs"}}};
  EXPECT_TRUE(
      suggest_candidates("@save", index, 3) ==
      (std::vector<AtCandidate>{{"save (method)", "save", SymbolLocation{"b/save.rs", 7, SymbolKind::Method}, 1},
                                {"@a/save.rs", "@a/save.rs", {}, 0.94f},
                                {"@b/save.rs", "@b/save.rs", {}, 0.94f}}));
  EXPECT_EQ(suggest_candidates("@save", index, 9).size(), 4u);
  EXPECT_TRUE(suggest_candidates("@save", index, 0).empty());
  EXPECT_TRUE(suggest_candidates("@ ?!", index, 5).empty());
}

std::vector<AtCandidate> by_scoring_everything(const ParsedQuery& query, const std::vector<Target>& targets) {
  if (query.tokens.empty() && !query.extension) return {};
  std::vector<AtCandidate> all;
  for (const Target& target : targets) {
    if (const float points = score(query, target); points >= kCutOff) all.push_back(target.to_candidate(points));
  }
  std::ranges::stable_sort(all, {}, [](const AtCandidate& candidate) {
    return std::tuple(-candidate.score, candidate.insert_text.size(), std::string_view(candidate.insert_text));
  });
  std::vector<AtCandidate> best;
  std::set<std::string> seen;
  for (const AtCandidate& candidate : all) {
    if (best.size() < 5 && seen.insert(candidate.insert_text).second) best.push_back(candidate);
  }
  return best;
}

TEST(Ranking, PruningChangesNoResult) {
  std::mt19937 random(7);
  const auto pick = [&](const Texts& choices) { return choices[random() % choices.size()]; };
  const auto name = [&](const Texts& separators) {
    const Texts words = {"con",  "config", "Confg", "fig",     "load", "Loader", "laoder", "main",
                         "ma",   "in",     "a",     "2",       "dot",  "rust",   "Größe",  "größe",
                         "user", "reuse",  "store", "restore", "xyz",  "olad"};
    std::string text = pick(words);
    for (std::size_t more = random() % 4; more > 0; --more) text += pick(separators).append(pick(words));
    return text;
  };

  for (const std::size_t size : {4, 20, 150}) {
    RepoIndex index{.files = {{".py"}}, .symbols = {{"_"}}};
    Texts queries = {"dot py", "@.py", "@_.rs"};
    for (std::size_t count = 0; count < size; ++count) {
      index.files.push_back({name({"/", "_", ""}).append(pick({".rs", ".PY", ""}))});
      index.symbols.push_back({.name = name({"_", ""}), .line = count});
      queries.append_range(Texts{index.files.back().path, index.symbols.back().name});
    }
    while (queries.size() < 800) {
      queries.push_back(
          pick({"", "@", "at "}).append(name({" ", " ", "", " slash "})).append(pick({"", "", " dot rs"})));
    }
    std::vector<Target> targets(index.files.begin(), index.files.end());
    for (const IndexedSymbol& symbol : index.symbols) targets.emplace_back(symbol);

    Ranker ranker(index);
    for (const std::string& text : queries) {
      const ParsedQuery query(text);
      const std::vector<AtCandidate> expected = by_scoring_everything(query, targets);
      ASSERT_TRUE(ranker.candidates(query, 5) == expected) << text;
      const std::optional<Ranked> top = ranker.top(query, 0.72f);
      ASSERT_EQ(top.has_value(), !expected.empty() && expected[0].score >= 0.72f) << text;
      ASSERT_TRUE(!top || top->target->to_candidate(top->score) == expected[0]) << text;
    }
  }
}

}  // namespace
}  // namespace tq_context
