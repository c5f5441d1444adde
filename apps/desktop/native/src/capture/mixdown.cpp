#include "capture/mixdown.hpp"

#include <cstring>

namespace tq_native {
namespace {

template <class Sample>
void mix(const tq_platform::AudioBlock& block, float full_scale, tq_base::WipedVector<float>& mono) {
  const std::size_t channels = block.format.channels;
  mono.resize(block.bytes.size() / sizeof(Sample) / channels);
  const std::byte* next = block.bytes.data();
  for (float& mixed : mono) {
    float sum = 0;
    for (std::size_t channel = 0; channel < channels; ++channel, next += sizeof(Sample)) {
      Sample sample;
      std::memcpy(&sample, next, sizeof sample);
      sum += static_cast<float>(sample);
    }
    mixed = sum / static_cast<float>(channels) / full_scale;
  }
}

}  // namespace

void extract_mono_float32(const tq_platform::AudioBlock& block, tq_base::WipedVector<float>& mono) {
  using enum tq_platform::SampleFormat;
  mono.clear();
  if (block.format.channels == 0) return;
  switch (block.format.sample_format) {
    case F32: return mix<float>(block, 1.0f, mono);
    case I16: return mix<std::int16_t>(block, 0x1p15f, mono);
    case I32: return mix<std::int32_t>(block, 0x1p31f, mono);
    default: return;
  }
}

}  // namespace tq_native
