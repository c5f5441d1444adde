#include <gtest/gtest.h>

#include "tq_base/ascii.hpp"
#include "tq_base/process.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_context/at_file.hpp"
#include "tq_context/repo_index.hpp"

namespace tq_context {
namespace {

/// Pages of plain English that nobody here wrote, as a dependency installs them.
std::string prose(const std::string& compressed_file) {
  const auto read = tq_base::run_process({.program = "gzip", .arguments = {"-dc", compressed_file}});
  EXPECT_TRUE(read && read->status.success()) << compressed_file;
  return read ? read->output : "";
}

/// Lower-case letters and digits only, without the articles that speech puts inside a name.
std::string spelling(std::string_view text) {
  std::string letters;
  for (const std::string_view word : tq_base::split_whitespace(text)) {
    if (word == "the" || word == "a" || word == "an") continue;
    for (const char c : word) {
      if (tq_base::ascii::is_alphanumeric(c)) letters += tq_base::ascii::to_lower(c);
    }
  }
  return letters;
}

class Prose : public testing::Test {
 protected:
  static void SetUpTestSuite() { index = new RepoIndex(RepoIndex::index_default(TQ_CHECKOUT).value()); }
  static void TearDownTestSuite() { delete index; }

  static RepoIndex* index;
};

RepoIndex* Prose::index = nullptr;

TEST_F(Prose, AWordIsANameOnlyWhenItIsSpelledLikeOneInALargeWorkspace) {
  ASSERT_GT(index->files.size() + index->symbols.size(), 1000u);
  for (const std::string_view words : {"dashwood", "disposed", "results", "he was not in his power"}) {
    EXPECT_EQ(apply_resolved_references(words, resolve_spoken_at_references(words, *index, {})), words);
  }
  const std::string_view spoken = "then join classes";
  EXPECT_EQ(apply_resolved_references(spoken, resolve_spoken_at_references(spoken, *index, {})), "then joinClasses");
}

TEST_F(Prose, NoWordOfAManualIsTakenForANearName) {
  const std::string text = prose("/usr/share/doc/gdb/README.gz");
  ASSERT_GT(tq_base::split_whitespace(text).size(), 4000u);
  for (const ResolvedReference& reference : resolve_spoken_at_references(text, *index, {})) {
    // Marked by "at", a reference may be fuzzy; without a mark it must spell the whole name.
    if (tq_base::split_whitespace(reference.spoken).front() == "at") continue;
    const std::string_view name = reference.insert_text;
    EXPECT_TRUE(spelling(name).ends_with(spelling(reference.spoken)))
        << reference.spoken << " -> " << reference.insert_text;
  }
}

}  // namespace
}  // namespace tq_context
