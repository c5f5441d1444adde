#include "tq_test/spoken_take.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ranges>
#include <span>

namespace {

using tq_test::SpokenTake;
using tq_test::Voice;

std::span<const float> between(const SpokenTake& take, double start, double end) {
  const auto at = [&](double seconds) {
    return std::clamp<std::size_t>(std::lround(seconds * 16'000), 0, take.samples.size());
  };
  return std::span(take.samples).subspan(at(start), at(end) - at(start));
}

double rms_dbfs(std::span<const float> samples) {
  double energy = 0;
  for (const float sample : samples) energy += double{sample} * sample;
  return 10 * std::log10(energy / static_cast<double>(samples.size()) + 1e-20);
}

bool silent(std::span<const float> samples) {
  return std::ranges::all_of(samples, [](float sample) { return std::abs(sample) < 1e-3F; });
}

TEST(SpokenTake, PausesLieWhereTheScriptPutsThem) {
  const auto take = tq_test::spoken_take(Voice::Man, "{0.4} It was un{0.9}believable, said the old woman. {0.6} Yes.");
  if (!take) GTEST_SKIP() << take.error();
  EXPECT_EQ(take->text, "It was unbelievable, said the old woman. Yes.");
  const auto words = take->words | std::views::transform(&tq_test::SpokenWord::word) | std::ranges::to<std::vector>();
  ASSERT_EQ(words,
            (std::vector<std::string>{"It", "was", "un", "believable,", "said", "the", "old", "woman.", "Yes."}));
  EXPECT_TRUE(silent(between(*take, 0, 0.38)));
  // Inside the word, and between the sentences: the pause and the voice's own gap on either side.
  EXPECT_GE(take->words[3].start - take->words[2].end, 0.89);
  EXPECT_TRUE(silent(between(*take, take->words[2].end + 0.05, take->words[2].end + 0.85)));
  EXPECT_GE(take->words[8].start - take->words[7].end, 0.59);
  EXPECT_TRUE(silent(between(*take, take->words[7].end + 0.1, take->words[7].end + 0.55)));
  EXPECT_FALSE(silent(between(*take, take->words[3].start, take->words[3].end)));
}

TEST(SpokenTake, ASoftenedWordIsThatMuchQuieter) {
  // The same words twice in one take, so that only the mark tells them apart.
  const auto take = tq_test::spoken_take(Voice::Woman, "Next month in Denver. {0.3} Next month in {-20dB}Denver.");
  if (!take) GTEST_SKIP() << take.error();
  ASSERT_EQ(take->words.size(), 8U);
  const auto level = [&](std::size_t word) {
    return rms_dbfs(between(*take, take->words[word].start, take->words[word].end));
  };
  EXPECT_NEAR(level(3) - level(7), 20, 4);
  EXPECT_NEAR(level(2) - level(6), 0, 4);
}

TEST(SpokenTake, DigitsAreSpokenThoughTheirWordsCantBePlaced) {
  const auto take = tq_test::spoken_take(Voice::Woman, "Meet me at 3:30. {0.5}");
  if (!take) GTEST_SKIP() << take.error();
  EXPECT_EQ(take->text, "Meet me at 3:30.");
  EXPECT_GT(take->seconds(), 1.5);
  EXPECT_TRUE(silent(between(*take, take->seconds() - 0.45, take->seconds())));
}

}  // namespace
