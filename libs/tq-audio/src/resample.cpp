#include <soxr.h>

#include <format>

#include "level.hpp"
#include "tq_audio/dsp.hpp"
#include "tq_base/owned.hpp"

namespace tq_audio::dsp {
namespace {

/// Small enough to stay in the cache, and to keep the resampler from buffering a second copy of the take.
constexpr std::size_t kBlockSamples = 8192;

/// Fills `block` from `start` on, with silence beyond the end.
void copy_block(std::span<const float> samples, std::size_t start, std::span<float> block) {
  for (std::size_t index = 0; index < block.size(); ++index) {
    block[index] = start + index < samples.size() ? finite_or_zero(samples[start + index]) : 0.0f;
  }
}

}  // namespace

AudioResult<Samples> resample_mono(std::span<const float> samples, std::uint32_t from_rate, std::uint32_t to_rate) {
  if (from_rate == 0 || to_rate == 0) {
    return fail(AudioError::Resample, std::format("invalid sample rates: {} -> {}", from_rate, to_rate));
  }
  Samples output((samples.size() * to_rate + from_rate - 1) / from_rate);
  if (from_rate == to_rate || samples.empty()) {
    copy_block(samples, 0, output);
    return output;
  }

  soxr_error_t error = nullptr;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const tq_base::Owned<soxr, soxr_delete> resampler(
      soxr_create(from_rate, to_rate, 1, &error, nullptr, &quality, nullptr));
  if (error) return fail(AudioError::Resample, std::format("failed to construct resampler: {}", error));

  // Silence pushes the filter's tail out. Flushing would round the length to the nearest, and lose the last sample.
  Samples block(kBlockSamples);
  for (std::size_t read = 0, written = 0; written < output.size(); read += block.size()) {
    copy_block(samples, read, block);
    std::size_t count = 0;
    error = soxr_process(resampler.get(), block.data(), block.size(), nullptr, &output[written],
                         output.size() - written, &count);
    if (error) return fail(AudioError::Resample, std::format("resampling failed: {}", error));
    written += count;
  }
  return output;
}

}  // namespace tq_audio::dsp
