#include <rnnoise.h>

#include <algorithm>
#include <array>

#include "signals.hpp"
#include "tq_audio/dsp.hpp"
#include "tq_base/owned.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"

namespace {

using tq_test::median_ms;

constexpr std::size_t kRate = 48'000;

/// A minute of quiet sound, of which a noise gate has closed every fourth second.
std::vector<float> take() {
  auto samples = tq_audio::white_noise(0.02f, 60 * kRate);
  for (std::size_t second = 3; second < 60; second += 4) std::fill_n(&samples[second * kRate], kRate, 0.0f);
  return samples;
}

double chain_ms(int runs, const std::vector<float>& samples, bool suppress_noise) {
  const tq_audio::dsp::WhisperDspProcessor processor{
      .whisper_mode = {.enabled = true, .enable_spectral_denoise = suppress_noise}};
  return median_ms(runs, [&] { tq_test::must(processor.process_to_16khz(samples, kRate)); });
}

void suppress_alone(const std::vector<float>& samples) {
  const tq_base::Owned<DenoiseState, rnnoise_destroy> state(rnnoise_create(nullptr));
  std::array<float, 480> frame{};
  for (std::size_t start = 0; start < samples.size(); start += frame.size()) {
    std::ranges::transform(std::span(samples).subspan(start, frame.size()), frame.begin(),
                           [](float sample) { return sample * 32768; });
    rnnoise_process_frame(state.get(), frame.data(), frame.data());
  }
}

TQ_BENCHMARK(SpeechChain) {
  const auto samples = take();
  return {.what = "Speech chain, 60 s at 48 kHz, against RNNoise alone",
          .figure = chain_ms(3, samples, true),
          .reference = median_ms(3, [&] { suppress_alone(samples); }),
          .target = tq_test::at_most_times_reference(1.3)};
}

TQ_BENCHMARK(SpeechChainWithoutSuppression) {
  return {.what = "Speech chain without suppression, 60 s at 48 kHz",
          .figure = 60'000 / chain_ms(9, take(), false),
          .unit = "x real time",
          .target = tq_test::at_least(300)};
}

}  // namespace
