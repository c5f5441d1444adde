#include "tq_test/written_forms.hpp"

#include <gmock/gmock.h>

namespace {

TEST(WrittenForms, AreTheWordsWithMarksButNotTheLettersThatAHyphenJoins) {
  EXPECT_EQ(tq_test::written_forms("Nora Dutt-Burb's follow-up at 3:30, \"now\"."),
            (std::multiset<std::string>{"\"a\"", "9:9", "a-a'a"}));
}

TEST(WrittenForms, AreMissingWhereTheMarksAreGoneButNotWhereOnlyTheSpacingDiffers) {
  struct Case {
    std::string_view reference, heard;
    std::multiset<std::string> missing;
  };
  const Case cases[] = {
      {"Write to nora.berg@example.com today.", "Write to nora.berg at example.com today.", {"a.a@a.a"}},
      {"She said, \"Not yet,\" and left.", "She said, not yet, and left.", {"\"a", "a,\""}},
      {"Meet at 3:30 tomorrow.", "Meet at 3 30 tomorrow.", {"9:9"}},
      {"It rose 15%.", "It rose 15 percent.", {"9%"}},
      // Misheard letters or digits keep the form.
      {"Meet at 3:30 tomorrow.", "Meet at 4:15 tomorrow.", {}},
      // Whisper may write a space beside a form or not, as the order of a sum tips it.
      {"The train leaves at 9.15am today.", "The train leaves at 9.15 am today.", {}},
      {"The train leaves at 9.15 am today.", "The train leaves at 9.15am today.", {}},
      // And write the time of day with stops or without.
      {"The train leaves at 9.15am today.", "The train leaves at 9.15 a.m. today.", {}},
      {"The train leaves at 9.15 p.m., late.", "The train leaves at 9.15pm, late.", {}},
      {"ExampleDoft.com", "Example Doft, come", {"a.a"}},
      // A form written inside a longer one is there; the longer one is not inside the shorter.
      {"Write to Nora Dutt-Burb at example.com before Friday.",
       "Write to Nora Duckburb@example.com before Friday.",
       {}},
      {"Write to Nora.burb@example.com before Friday.",
       "Write to Nora Dutt-Burb at example.com before Friday.",
       {"a.a@a.a"}},
      {"Write to Nora Dutt-Burb at example.com before Friday.", "Write to Nora Duckburb at example dot com.", {"a.a"}},
      {"It costs $12.50.", "It costs 12.50.", {"$9.9"}},
      {"It costs $12.50.", "It costs US$12.50.", {}},
  };
  for (const auto& [reference, heard, missing] : cases)
    EXPECT_EQ(tq_test::written_forms_missing(reference, heard), missing) << reference << " / " << heard;
}

}  // namespace
