#include "tq_pipeline/tone.hpp"

#include "rewrites.hpp"

namespace tq_pipeline {
namespace {

using tq_types::AppCategory;
using tq_types::CasingStyle;
using tq_types::FormalityLevel;
using tq_types::ToneProfile;

auto toned(ToneProfile tone, TrailingPeriodPolicy policy = {}) {
  return [=](std::string_view text) { return apply_tone_post_rules(text, tone, policy); };
}

TEST(Tone, DropsTheFinalPeriodWhereThePolicySays) {
  const auto chat = toned({.app_category = AppCategory::WorkChat});
  expect_rewrites(chat, {{"Sounds good. ", "Sounds good"}, {"Meet at 5 p.m.", "Meet at 5 p.m"}, {".", ""}});
  expect_unchanged(chat, {"", "See you soon...", "Ask Dr."});

  EXPECT_EQ(toned({.app_category = AppCategory::WorkChat}, {.enabled = false})("Ok."), "Ok.");
  EXPECT_EQ(toned({.app_category = AppCategory::Social})("Ok."), "Ok");
  EXPECT_EQ(toned({.app_category = AppCategory::Social}, {.also_social = false})("Ok."), "Ok.");
  EXPECT_EQ(toned({.app_category = AppCategory::Email})("Ok."), "Ok.");
  EXPECT_EQ(toned({.app_category = AppCategory::Email}, {.everywhere = true})("Ok."), "Ok");
  EXPECT_EQ(apply_tone_post_rules("  Wow!! 🎉 .  ", std::nullopt, {}), "Wow!! 🎉 .");
  EXPECT_EQ(apply_tone_post_rules("Ok.", std::nullopt, {.everywhere = true}), "Ok");
}

TEST(Tone, RemovesEmojisLineByLine) {
  expect_rewrites(toned({}), {
                                 {"Great job 🎉 !", "Great job!"},
                                 {"Family 👨\u200D👩\u200D👧 ❤\uFE0F ⏰ time", "Family time"},
                                 {"Hi, 👋\r\n\r\n  - one ✅\n\t- two  more", "Hi,\r\n\r\n  - one\n\t- two more"},
                                 {"done .", "done."},
                                 {"well ... open the .env file", "well... open the .env file"},
                             });
  expect_unchanged(toned({.allow_emojis = true}), {"Great  job 🎉 !"});
}

TEST(Tone, FormalExpandsContractionsAndKeepsTheLines) {
  expect_rewrites(toned({.formality = FormalityLevel::Formal}),
                  {
                      {"I can't make it, it's late!!", "I cannot make it, it is late."},
                      {"(Don't) worry, i'm here!", "(Do not) worry, I am here."},
                      {"Hi,\n\n  I'm away", "Hi,\n\n  I am away"},
                      {"it's been a pleasure", "it has been a pleasure"},
                      {"That's got legs, there's been talk", "That has got legs, there has been talk"},
                      {"So it's. Got it", "So it is. Got it"},
                      {"don’t", "don’t"},
                  });
}

TEST(Tone, CalmsRepeatedMarks) {
  EXPECT_EQ(toned({.formality = FormalityLevel::Casual})("Wow!!! Really???"), "Wow! Really?");
  EXPECT_EQ(toned({.formality = FormalityLevel::Technical})("Done! Done!!! Why??"), "Done! Done. Why??");
}

TEST(Tone, AppliesCasingLast) {
  expect_rewrites(toned({.casing = CasingStyle::SentenceCase}),
                  {
                      {"hello. (yes) it works", "Hello. (Yes) it works"},
                      {"3 apples. ok\nßo NASA", "3 apples. Ok\nSSo NASA"},
                      {"see example.com. then go", "See example.com. Then go"},
                      {"日本語. ok", "日本語. Ok"},
                  });
  EXPECT_EQ(toned({.formality = FormalityLevel::Formal, .casing = CasingStyle::Lowercase})("I'm ÉMILE"), "i am émile");
}

}  // namespace
}  // namespace tq_pipeline
