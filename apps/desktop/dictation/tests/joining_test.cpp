#include "dictation/joining.hpp"

#include <gtest/gtest.h>

namespace tq_desktop {
namespace {

TEST(Joining, ASpaceGoesBetweenWordsAndTheCapitalOnlyWhereASentenceBegins) {
  constexpr std::string_view kSpoken = "he was not in i think";
  const struct {
    std::optional<std::string> before;
    std::string_view text, joined;
  } rows[] = {
      {"in his power to do", "He was not.", " he was not."},
      {"ten of clubs", "He was not.", " he was not."},
      {"himself.", "He was not.", " He was not."},
      {"he said \"no.\"", "He was not.", " He was not."},
      {"route 66", "He was not.", " he was not."},
      {"so", "I think so.", " I think so."},
      {"so", "Quelvo is ready.", " Quelvo is ready."},
      {"first line\n", "He was not.", "He was not."},
      {"end of it. ", "He was not.", "He was not."},
      {"(", "He was not.", "he was not."},
      {"a word", ", then more", ", then more"},
      {"", "He was not.", "He was not."},
      {std::nullopt, "He was not.", "He was not."},
  };
  for (const auto& [before, text, joined] : rows) EXPECT_EQ(joined_to(text, kSpoken, before), joined) << text;
}

}  // namespace
}  // namespace tq_desktop
