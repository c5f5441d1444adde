#include "tq_audio/stream_resampler.hpp"

#include <gmock/gmock.h>

#include "signals.hpp"
#include "tq_audio/dsp.hpp"
#include "tq_test/check.hpp"

namespace {

using namespace tq_audio;
using tq_test::error_text;
using tq_test::must;

constexpr std::uint32_t kSpeechRate = 16'000;
constexpr std::uint32_t kRates[] = {48'000, 44'100, 16'000};

/// A tone with noise over it, so that every cut falls in the middle of sound.
std::vector<float> sound(std::size_t count, std::uint32_t rate) {
  auto samples = sine(440, 0.4, count, rate);
  const auto noise = white_noise(0.1f, count);
  for (std::size_t index = 0; index < count; ++index) samples[index] += noise[index];
  return samples;
}

TEST(StreamResampler, PiecesMakeUpTheWholeTakeResampledAtOnce) {
  // The lengths of the pieces pushed; `finish` is given the rest. Some are shorter than the filter's reach.
  const struct {
    std::size_t length;
    std::vector<std::size_t> pieces;
  } cases[] = {{0, {}}, {1, {1}}, {5, {2, 0, 2}}, {52'005, {1, 0, 7, 441, 1000, 4801, 3, 333, 20'000}}};
  for (const std::uint32_t rate : kRates) {
    for (const auto& [length, pieces] : cases) {
      const auto take = sound(length, rate);
      auto resampler = must(StreamResampler::create(rate, kSpeechRate));
      Samples joined;
      std::size_t at = 0;
      for (const std::size_t piece : pieces) {
        joined.append_range(must(resampler.push(std::span(take).subspan(at, piece))));
        at += piece;
      }
      joined.append_range(must(resampler.finish(std::span(take).subspan(at))));

      const auto whole = must(dsp::resample_mono(take, rate, kSpeechRate));
      ASSERT_EQ(joined.size(), whole.size()) << rate << " Hz, " << length;
      for (std::size_t index = 0; index < whole.size(); ++index)
        ASSERT_NEAR(joined[index], whole[index], 1e-6) << rate << " Hz, " << length << ", at " << index;
    }
  }
}

TEST(StreamResampler, HoldsBackOnlyTheFiltersReach) {
  const struct {
    std::uint32_t rate;
    std::size_t most_held_back;
  } cases[] = {{48'000, 7 * 16}, {44'100, 7 * 16}, {16'000, 0}};
  for (const auto [rate, most_held_back] : cases) {
    auto resampler = must(StreamResampler::create(rate, kSpeechRate));
    const auto take = sound(2 * rate, rate);
    std::size_t pushed = 0, given = 0;
    for (const std::size_t piece : {1, 17, 960, 441, 4800, 19'000, 333}) {
      given += must(resampler.push(std::span(take).subspan(pushed, piece))).size();
      pushed += piece;
      EXPECT_LE(pushed * kSpeechRate / rate - given, most_held_back) << rate << " Hz, after " << pushed;
    }
  }
}

TEST(StreamResampler, RefusesARateOfZero) {
  EXPECT_EQ(error_text(StreamResampler::create(0, kSpeechRate)), "resampling error: invalid sample rates: 0 -> 16000");
}

}  // namespace
