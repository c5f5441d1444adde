#include "tq_audio/voice.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tq_test/real_speech.hpp"
#include "tq_test/room_noise.hpp"

namespace tq_audio {
namespace {

std::vector<float> scaled(std::span<const float> samples, float gain) {
  std::vector<float> quieter(samples.begin(), samples.end());
  for (float& sample : quieter) sample *= gain;
  return quieter;
}

/// The loudest quarter of a second, which is a word or its stressed syllable.
std::span<const float> loudest_word(std::span<const float> samples) {
  constexpr std::size_t kLength = 4000, kStep = 160;
  std::size_t loudest = 0;
  double most = 0;
  for (std::size_t start = 0; start + kLength <= samples.size(); start += kStep) {
    double squares = 0;
    for (const float sample : samples.subspan(start, kLength)) squares += double{sample} * sample;
    if (squares > most) most = squares, loudest = start;
  }
  return samples.subspan(loudest, kLength);
}

/// The same syllables without a pitch, as a whisper has them: noise that rises and falls with the voice's loudness.
std::vector<float> whispered(std::span<const float> samples) {
  constexpr std::size_t kSyllableSamples = 160;
  std::mt19937 random(3);
  std::normal_distribution<float> noise;
  std::vector<float> breath(samples.size());
  for (std::size_t start = 0; start < samples.size(); start += kSyllableSamples) {
    const auto part = samples.subspan(start, std::min(kSyllableSamples, samples.size() - start));
    double squares = 0;
    for (const float sample : part) squares += double{sample} * sample;
    const auto level = static_cast<float>(std::sqrt(squares / static_cast<double>(part.size())));
    for (std::size_t index = 0; index < part.size(); ++index) breath[start + index] = level * noise(random);
  }
  return breath;
}

TEST(Voice, EveryRealTakeHoldsOneAloudQuietlyWhisperedAndInItsShortestWord) {
  for (const auto& recording : tq_test::real_recordings()) {
    const std::span<const float> take = recording.samples;
    // At the level it was recorded, and 20 and 30 dB below it, as from across a room.
    for (const float gain : {1.0f, 0.1f, 0.03f}) {
      EXPECT_TRUE(holds_voice(scaled(take, gain))) << recording.name << " at " << gain;
      EXPECT_TRUE(holds_voice(scaled(loudest_word(take), gain))) << recording.name << "'s word at " << gain;
    }
    EXPECT_TRUE(holds_voice(whispered(take))) << recording.name << " whispered";
  }
}

TEST(Voice, SteadyNoiseHoldsNoneAtAnyLevel) {
  for (const auto colour : {tq_test::NoiseColour::White, tq_test::NoiseColour::Pink}) {
    for (const double level : {-60.0, -45.0, -30.0, -15.0}) {
      for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        EXPECT_FALSE(holds_voice(tq_test::room_noise(colour, 3, level, seed)))
            << (colour == tq_test::NoiseColour::Pink ? "pink" : "white") << " at " << level << " dBFS, seed " << seed;
      }
    }
  }
  EXPECT_FALSE(holds_voice(std::vector<float>(48'000)));
  EXPECT_FALSE(holds_voice({}));
}

}  // namespace
}  // namespace tq_audio
