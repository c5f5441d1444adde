#include "tq_test/real_speech.hpp"

#include <gmock/gmock.h>

namespace {

TEST(RealSpeech, CountsTheMostWordsLeftOutInARowAsTheErrorsAlignThem) {
  const struct {
    std::string_view said, heard;
    std::size_t most;
  } rows[] = {
      {"The meeting took place in the hall. The teacher spoke.", "The teacher spoke.", 7},
      {"We met at the hall and then we left.", "We met at the hall, and we left.", 1},
      // Words heard otherwise or added are not left out.
      {"We met at the hall.", "We met at a hall today.", 0},
      {"We met at the hall.", "", 5},
      {"", "We met.", 0},
  };
  for (const auto& [said, heard, most] : rows)
    EXPECT_EQ(tq_test::most_words_left_out_in_a_row(said, heard), most) << heard;
}

}  // namespace
