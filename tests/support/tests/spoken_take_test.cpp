#include "tq_test/spoken_take.hpp"

#include <gmock/gmock.h>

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

std::vector<std::string> texts(const SpokenTake& take) {
  return take.pieces | std::views::transform(&tq_test::SpokenPiece::text) | std::ranges::to<std::vector>();
}

TEST(SpokenTake, PausesLieWhereTheScriptPutsThem) {
  const auto take = tq_test::spoken_take(Voice::Man, "{0.4} It was un{0.9}believable, said the old woman. {0.6} Yes.");
  if (!take) GTEST_SKIP() << take.error();
  EXPECT_EQ(take->text, "It was unbelievable, said the old woman. Yes.");
  ASSERT_THAT(texts(*take), testing::ElementsAre("It was un", "believable, said the old woman.", "Yes."));
  const auto& pieces = take->pieces;
  EXPECT_TRUE(silent(between(*take, 0, 0.38)));
  // Inside the word, and between the sentences: the pause, and the voice's own gap on either side.
  EXPECT_GE(pieces[1].start - pieces[0].end, 0.89);
  EXPECT_TRUE(silent(between(*take, pieces[0].end + 0.05, pieces[0].end + 0.85)));
  EXPECT_GE(pieces[2].start - pieces[1].end, 0.59);
  EXPECT_TRUE(silent(between(*take, pieces[1].end + 0.1, pieces[1].end + 0.55)));
  for (const auto& piece : pieces) EXPECT_FALSE(silent(between(*take, piece.start, piece.end))) << piece.text;
}

TEST(SpokenTake, ASoftenedWordIsThatMuchQuieter) {
  // The same words twice in one take, so that only the mark tells them apart.
  const auto take = tq_test::spoken_take(Voice::Woman, "Next month in {0.3} Denver. Next month in {-20dB}Denver.");
  if (!take) GTEST_SKIP() << take.error();
  ASSERT_THAT(texts(*take), testing::ElementsAre("Next month in", "Denver.", "Next month in", "Denver."));
  const auto level = [&](std::size_t piece) {
    return rms_dbfs(between(*take, take->pieces[piece].start, take->pieces[piece].end));
  };
  EXPECT_NEAR(level(1) - level(3), 20, 4);
  EXPECT_NEAR(level(0) - level(2), 0, 4);
}

TEST(SpokenTake, DigitsAndMarksAreSpokenAsAPersonReadsThem) {
  const auto take = tq_test::spoken_take(Voice::Woman, "Meet me at 3:30, {0.3} not at 4. {0.5}");
  if (!take) GTEST_SKIP() << take.error();
  EXPECT_EQ(take->text, "Meet me at 3:30, not at 4.");
  ASSERT_THAT(texts(*take), testing::ElementsAre("Meet me at 3:30,", "not at 4."));
  EXPECT_GT(take->pieces[0].end - take->pieces[0].start, 1.0);
  EXPECT_TRUE(silent(between(*take, take->seconds() - 0.45, take->seconds())));
}

}  // namespace
