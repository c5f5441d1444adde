#include <rnnoise.h>

#include <array>

#include "level.hpp"
#include "tq_audio/dsp.hpp"

namespace tq_audio::dsp {
namespace {

constexpr std::size_t kFrameSamples = 480;
/// RNNoise works in the scale of 16-bit samples.
constexpr float kScale = 32768.0f;

}  // namespace

Samples denoise_48khz_mono(std::span<const float> samples) {
  if (samples.empty()) return {};
  // The state holds the last frames of speech, so it lives in memory that is wiped.
  tq_base::WipedVector<std::byte> memory(rnnoise_get_size());
  auto* const state = reinterpret_cast<DenoiseState*>(memory.data());
  rnnoise_init(state, nullptr);

  std::array<float, kFrameSamples> in{}, out{};
  // A silent frame goes first, and its output is dropped.
  rnnoise_process_frame(state, out.data(), in.data());

  Samples output(samples.size());
  for (std::size_t start = 0; start < samples.size(); start += kFrameSamples) {
    const auto frame = samples.subspan(start, std::min(kFrameSamples, samples.size() - start));
    in.fill(0.0f);
    std::ranges::transform(frame, in.begin(),
                           [](float x) { return std::clamp(finite_or_zero(x), -1.0f, 1.0f) * kScale; });
    rnnoise_process_frame(state, out.data(), in.data());
    std::ranges::transform(std::span(out).first(frame.size()), &output[start], [](float y) { return y / kScale; });
  }
  return output;
}

}  // namespace tq_audio::dsp
