#include "tq_pipeline/style_memory.hpp"

#include "rewrites.hpp"

namespace tq_pipeline {
namespace {

using Samples = std::vector<std::string>;

StyleMetrics metrics_of(std::string_view sample) { return compute_style_metrics(Samples{std::string(sample)}); }

TEST(StyleMemory, BuildsAProfileFromTheSamplesThatAreNotBlank) {
  const tq_base::ManualClock clock(tq_base::Timestamp::from_epoch_ms(5000));
  const Samples samples = {" ", "Hi Sam, I'm running late. Can't make it at 5!\r\nThanks, Ana"};
  const auto profile = analyze_writing_samples_for(samples, "Mail", tq_types::AppCategory::Email, clock);
  EXPECT_FALSE(profile.id.is_nil());
  EXPECT_TRUE(profile ==
              (tq_types::WritingStyleProfile{profile.id, "Mail", tq_types::AppCategory::Email, 6, true, "Hi <name>,",
                                             "Thanks,", profile.style_summary_prompt, 1, clock.now()}));
  EXPECT_EQ(profile.style_summary_prompt,
            "Match the user's style (1 samples): use short, crisp sentences (avg 6.0 words/sentence) and prefer "
            "natural contractions. Typical greeting: \"Hi <name>,\". Typical sign-off: \"Thanks,\". Use warm "
            "exclamation marks selectively for enthusiasm. Do not add emojis.");
  EXPECT_EQ(build_style_trait_prompt(metrics_of("\n")), "Write clearly and naturally with balanced sentence length.");
}

TEST(StyleMemory, LabelsGreetingsAndSignoffs) {
  expect_rewrites([](std::string_view sample) { return metrics_of(sample).greeting.value_or("-"); },
                  {{"Hello!\nx", "Hello,"},
                   {"hello there", "Hello <name>,"},
                   {"hi team, quick update", "Hi team,"},
                   {"Dear", "Dear <name>,"},
                   {"Good morning all", "Good morning,"},
                   {"hiking today", "-"}});
  expect_rewrites(
      [](std::string_view sample) { return metrics_of(sample).signoff.value_or("-"); },
      {{"x\nbest!", "Best,"}, {"Best regards,\n\nAna", "Best regards,"}, {"Best wishes", "-"}, {"Cheers\nx\ny", "-"}});
  EXPECT_EQ(compute_style_metrics(Samples{"Hi Al", "Hey Bo"}).greeting, "Hey <name>,");
  EXPECT_EQ(compute_style_metrics(Samples{"Hi Al", "Hey Bo", "Hi Cy"}).greeting, "Hi <name>,");
}

TEST(StyleMemory, CountsSentencesAndForms) {
  EXPECT_EQ(metrics_of("Wait. . . what?!").sentence_count, 2u);
  EXPECT_EQ(metrics_of("I am sure it is fine. We — will see.").expanded_count, 3u);
  EXPECT_EQ(build_style_trait_prompt(metrics_of("- we are 🎉\n• two\n12) three")),
            "Match the user's style (1 samples): use short, crisp sentences (avg 1.7 words/sentence) and avoid "
            "contractions and use full forms. Frequently structure multi-item points as bulleted or numbered lists. "
            "Avoid exclamation marks. Light emoji usage is acceptable.");
}

TEST(StyleMemory, DescribesSentenceLengthBeforeRounding) {
  for (const auto& [average, words] : {std::pair{9.96f, "short, crisp sentences (avg 10.0 "},
                                       {10.f, "medium-length"},
                                       {18.f, "medium-length"},
                                       {18.1f, "detailed, multi-clause"}}) {
    const std::string prompt =
        build_style_trait_prompt({.sample_count = 1, .avg_sentence_words = average, .exclamations_per_sentence = 0.1f});
    EXPECT_TRUE(prompt.contains(words) && !prompt.contains("exclamation")) << prompt;
  }
}

}  // namespace
}  // namespace tq_pipeline
