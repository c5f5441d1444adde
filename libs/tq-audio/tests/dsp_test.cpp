#include "tq_audio/dsp.hpp"

#include <gmock/gmock.h>

#include "level.hpp"
#include "signals.hpp"
#include "tq_audio/codec.hpp"
#include "tq_test/check.hpp"

namespace {

using namespace std::string_literals;
using namespace tq_audio;
using namespace tq_audio::dsp;
using tq_test::error_text;
using tq_test::must;
using tq_types::WhisperModeConfig;

constexpr WhisperModeConfig kPlain{.enabled = false, .enable_spectral_denoise = false};

/// Of a part where filters and gain have settled.
Level settled(std::span<const float> samples) { return Level(samples.subspan(samples.size() / 2, samples.size() / 4)); }

Samples processed(const std::vector<float>& take, WhisperModeConfig mode, float highpass_hz = 90) {
  return must(WhisperDspProcessor{highpass_hz, mode}.process_to_16khz(take, 48'000));
}

TEST(Resample, RoundsTheLengthUp) {
  const std::array<std::uint32_t, 4> cases[] = {{0, 48'000, 16'000, 0},      {1, 48'000, 16'000, 1},
                                                {480, 48'000, 16'000, 160},  {481, 48'000, 16'000, 161},
                                                {1000, 44'100, 16'000, 363}, {9000, 8'000, 48'000, 54'000}};
  for (const auto [count, from, to, expected] : cases) {
    EXPECT_EQ(must(resample_mono(std::vector(count, 0.5f), from, to)).size(), expected);
  }
}

TEST(Resample, CopiesAtEqualRatesAndRefusesARateOfZero) {
  const auto noise = white_noise(1, 100);
  EXPECT_THAT(must(resample_mono(noise, 16'000, 16'000)), testing::ElementsAreArray(noise));
  EXPECT_EQ(error_text(resample_mono({}, 0, 16'000)), "resampling error: invalid sample rates: 0 -> 16000");
  EXPECT_EQ(error_text(WhisperDspProcessor().process_to_16khz({}, 0)),
            "resampling error: input sample rate must be non-zero");
}

TEST(Resample, KeepsThePassBandFlatAndInTime) {
  for (const std::uint32_t rate : {48'000, 44'100}) {
    for (const double hertz : {100, 1000, 7000}) {
      const auto output = must(resample_mono(sine(hertz, 0.5, rate, rate), rate, 16'000));
      const auto ideal = sine(hertz, 0.5, 16'000, 16'000);
      for (std::size_t at = 200; at < 15'800; ++at) ASSERT_NEAR(output[at], ideal[at], 0.001) << hertz << " Hz";
    }
  }
}

TEST(Resample, LetsNothingAlias) {
  for (const double hertz : {8100, 12'000, 20'000}) {
    EXPECT_LT(settled(must(resample_mono(sine(hertz, 1, 48'000), 48'000, 16'000))).peak(), 1e-5) << hertz << " Hz";
  }
}

TEST(Denoise, QuietensNoiseAndKeepsTheLength) {
  for (const std::size_t count : {0, 1, 480, 1000})
    EXPECT_EQ(denoise_48khz_mono(white_noise(0.1f, count)).size(), count);
  const auto noise = white_noise(0.05f, 96'000);
  EXPECT_LT(settled(processed(noise, {})).rms(), settled(processed(noise, kPlain)).rms() / 4);
}

TEST(Chain, FiltersRumbleUnlessTheCutoffIsOutOfRange) {
  const auto gain_at = [](double hertz, float cutoff) {
    return settled(processed(sine(hertz, 0.5, 48'000), kPlain, cutoff)).peak() / 0.5;
  };
  EXPECT_NEAR(gain_at(90, 90), std::sqrt(0.5), 0.01);
  EXPECT_NEAR(gain_at(30, 90), 0.11, 0.01);
  EXPECT_NEAR(gain_at(900, 90), 1, 0.01);
  for (const float cutoff : {0.0f, -5.0f, 21'600.0f}) EXPECT_NEAR(gain_at(30, cutoff), 1, 0.01);
}

TEST(Chain, LiftsQuietSoundAsFarAsTheSettingsAllow) {
  const struct {
    bool enabled;
    float decibels;
    double rms, expected_gain;
  } cases[] = {{false, 24, 0.001, 1},    {true, -10, 0.001, 1}, {true, 20, 0.001, 10},
               {true, 60, 0.001, 125.9}, {true, 24, 0.04, 4},   {true, 24, 0.3, 1}};
  for (const auto [enabled, decibels, rms, expected_gain] : cases) {
    const auto output = processed(sine(1000, rms * std::sqrt(2), 96'000), {enabled, decibels, false});
    EXPECT_NEAR(settled(output).rms() / rms, expected_gain, expected_gain / 50) << decibels << " dB, " << rms;
  }
}

TEST(Chain, SpendsTheGainBeforeSuppressionOnQuietSound) {
  // At 12 dB the whole gain goes in first, so the result is that of the same sound made louder.
  const double gain = std::pow(10, 12 / 20.0);
  const auto lifted = processed(sine(300, 0.005, 24'000), {true, 12, true});
  const auto louder = processed(sine(300, 0.005 * gain, 24'000), {false, 12, true});
  EXPECT_NEAR(Level(lifted).rms() / Level(louder).rms(), 1, 0.01);
}

TEST(Chain, LimitsLoudSoundSoftly) {
  EXPECT_NEAR(settled(processed(sine(1010, 0.9, 48'000), kPlain)).peak(), 0.8 + 0.18 * std::tanh(0.1 / 0.18), 0.002);
  EXPECT_FLOAT_EQ(Level(processed(sine(1010, 5, 48'000), kPlain)).peak(), 0.98f);
}

TEST(Chain, LeavesSilenceSilent) {
  EXPECT_EQ(processed({}, {.enabled = true}), Samples());
  EXPECT_EQ(processed(std::vector(1000, 0.0f), {.enabled = true}), Samples(334));
}

TEST(Chain, ReadsWhatIsNotFiniteAsZero) {
  auto clean = sine(440, 0.2, 9600), broken = clean;
  for (const auto& [at, value] : {std::pair{10, NAN}, {500, INFINITY}, {9599, -INFINITY}}) {
    clean[at] = 0;
    broken[at] = value;
  }
  EXPECT_EQ(processed(broken, {.enabled = true}), processed(clean, {.enabled = true}));
  EXPECT_EQ(must(resample_mono(broken, 48'000, 16'000)), must(resample_mono(clean, 48'000, 16'000)));
  EXPECT_EQ(denoise_48khz_mono(broken), denoise_48khz_mono(clean));
}

TEST(Wav, IsAHeaderAndRoundedSamples) {
  const std::vector<float> samples{0.5, -0.5, 2, -1, NAN};
  EXPECT_EQ(must(codec::encode_wav_16khz_mono_i16(samples)),
            "RIFF\x2e\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\0\0\0\x7d\0\0\x02\0\x10\0"
            "data\x0a\0\0\0"
            "\0\x40\0\xc0\xff\x7f\x01\x80\0\0"s);
  EXPECT_EQ(must(codec::encode_wav_16khz_mono_i16({})).size(), 44);
}

}  // namespace
