#include "tq_pipeline/dictionary.hpp"

#include "near_miss.hpp"
#include "rewrites.hpp"

namespace tq_pipeline {
namespace {

using Entries = std::vector<tq_types::DictionaryEntry>;

/// The rewritten text, followed by the terms that were counted.
auto applying(const Entries& entries) {
  return [index = DictionaryIndex(entries)](std::string_view text) {
    DictionaryApplyResult result = index.apply(text);
    EXPECT_EQ(result.replacement_count, result.replacements.size());
    for (const std::string& term : result.replacements) result.text += " [" + term + "]";
    return result.text;
  };
}

TEST(Dictionary, FixesCaseOnlyForCaseSensitiveTerms) {
  const auto apply = applying({{.term = "Kubernetes", .spoken_aliases = {" ", "K8s"}},
                               {.term = " GitHub ", .case_sensitive = true},
                               {.term = " ", .spoken_aliases = {"orphan"}}});
  expect_rewrites(apply, {{"(github),", "(GitHub), [GitHub]"}, {"k8s", "Kubernetes [Kubernetes]"}});
  expect_unchanged(apply, {"kubernetes KUBERNETES", "GitHub", "orphan"});
}

TEST(Dictionary, MatchesPhrasesThatNothingInterrupts) {
  const auto apply =
      applying({{.term = "kubectl", .spoken_aliases = {"cube control"}}, {.term = "New York"}, {.term = "Dr. Smith"}});
  expect_rewrites(apply, {{"run Cube control.", "run kubectl. [kubectl]"}, {"new york!", "New York! [New York]"}});
  expect_unchanged(apply, {"(cube control)", "cube, control", "cube", "New York.", "Dr. Smith"});
}

TEST(Dictionary, KeepsTheWhiteSpaceAroundWords) {
  const auto apply = applying({{.term = "kubectl", .spoken_aliases = {"cube control"}}});
  EXPECT_EQ(apply(" One.\n\n\tcube \t control  two\n"), " One.\n\n\tkubectl  two\n [kubectl]");
  expect_unchanged(apply, {"", " \n", "One.\n\nTwo.", "cube\ncontrol", "cube\u2028control"});
}

TEST(Dictionary, PrefersTheLongerThenTheMoreFrequentThenTheEarlier) {
  expect_rewrites(applying({{.term = "A", .spoken_aliases = {"x y", "one", "two"}, .frequency = 1},
                            {.term = "B", .spoken_aliases = {"x y", "one"}, .frequency = 5},
                            {.term = "C", .spoken_aliases = {"x y z", "two"}, .frequency = 1},
                            {.term = "cart", .frequency = 1},
                            {.term = "carts", .frequency = 1},
                            {.term = "card", .frequency = 2},
                            {.term = "elephant", .frequency = 9},
                            {.term = "elephants", .frequency = 1}}),
                  {{"x y z", "C [C]"},
                   {"x y", "B [B]"},
                   {"one", "B [B]"},
                   {"two", "A [A]"},
                   {"carx", "card [card]"},
                   {"cartx", "cart [cart]"},
                   {"elephantss", "elephants [elephants]"}});
}

TEST(Dictionary, LeavesPunctuatedTermsThatAreAlreadyRight) {
  const auto apply = applying({{.term = ".gitignore"},
                               {.term = "Acme Inc.", .spoken_aliases = {"acme", "acme inc"}},
                               {.term = "Dr. Smith", .spoken_aliases = {"smith"}}});
  expect_unchanged(apply, {".gitignore", "(.gitignore).", "Acme Inc.", "\"Acme Inc.\", too", "ask Dr. Smith"});
  expect_rewrites(apply, {{"gitignore", ".gitignore [.gitignore]"}, {"Acme sells", "Acme Inc. sells [Acme Inc.]"}});
}

TEST(Dictionary, SpellsPunctuatedTermsWrittenInAnotherCaseOnce) {
  const auto apply = applying({{.term = ".gitignore"},
                               {.term = "Yahoo!"},
                               {.term = "Acme Inc.", .spoken_aliases = {"acme"}},
                               {.term = "Dr. Smith"}});
  expect_rewrites(apply, {{".GITIGNORE", ".gitignore [.gitignore]"},
                          {"(.GitIgnore).", "(.gitignore). [.gitignore]"},
                          {"yahoo!", "Yahoo! [Yahoo!]"},
                          {"acme inc", "Acme Inc. [Acme Inc.]"},
                          {"ACME INC.", "Acme Inc. [Acme Inc.]"},
                          {"acme inc, then", "Acme Inc., then [Acme Inc.]"},
                          {"dr. smith", "Dr. Smith [Dr. Smith]"}});
}

TEST(Dictionary, CorrectsNearMissesByTheLengthOfTheWord) {
  const auto apply = applying({{.term = "receive"},
                               {.term = "kubernetes"},
                               {.term = "helm"},
                               {.term = "thins"},
                               {.term = "vim"},
                               {.term = "café"},
                               {.term = "menu"}});
  expect_rewrites(apply, {
                             {"Recieve,", "receive, [receive]"},
                             {"kubernetz", "kubernetes [kubernetes]"},
                             {"cubernetes", "kubernetes [kubernetes]"},
                             {"halm", "helm [helm]"},
                             {"MENÚ", "menu [menu]"},
                             {"cafè", "café [café]"},
                         });
  expect_unchanged(apply, {"recievx", "cubernets", "yelm", "thing", "hel", "vims", "cafe"});
}

int full_distance(std::u32string_view a, std::u32string_view b) {
  int table[6][6];
  for (std::size_t i = 0; i <= a.size(); ++i) {
    for (std::size_t j = 0; j <= b.size(); ++j) {
      int& cell = table[i][j] = static_cast<int>(i + j);
      if (i == 0 || j == 0) continue;
      cell = std::min({table[i - 1][j] + 1, table[i][j - 1] + 1, table[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        cell = std::min(cell, table[i - 2][j - 2] + 1);
    }
  }
  return table[a.size()][b.size()];
}

TEST(Dictionary, BandedDistanceAgreesWithTheWholeTable) {
  std::vector<std::u32string> words = {U""};
  for (std::size_t at = 0; words[at].size() < 5; ++at) {
    for (const char32_t c : {U'a', U'b', U'c'}) words.push_back(words[at] + c);
  }
  for (const auto& a : words) {
    for (const auto& b : words) ASSERT_EQ(damerau_levenshtein_up_to_two(a, b), std::min(full_distance(a, b), 3));
  }
}

TEST(VocabHint, ListsTheMostFrequentTermsThatFit) {
  const Entries entries = {{.term = "Z", .frequency = 1},
                           {.term = "helm", .frequency = 3},
                           {.term = " ", .frequency = 9},
                           {.term = "Helm", .frequency = 5},
                           {.term = "Cafés ", .frequency = 5}};
  EXPECT_EQ(build_vocab_hint(entries, 14), "Cafés, Helm, Z");
  EXPECT_EQ(build_vocab_hint(entries, 10), "Cafés");
  EXPECT_EQ(build_vocab_hint(entries, 0), "");
}

}  // namespace
}  // namespace tq_pipeline
