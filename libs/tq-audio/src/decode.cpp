#include "decode.hpp"

#include <cstring>
#include <type_traits>

#include "level.hpp"

namespace tq_audio::capture {
namespace {

using tq_platform::AudioBlock;

template <class Sample>
float to_float(Sample value) {
  if constexpr (std::is_floating_point_v<Sample>) {
    return finite_or_zero(static_cast<float>(value));
  } else {
    constexpr auto kHalfRange = static_cast<float>(1ULL << (8 * sizeof(Sample) - 1));
    return (static_cast<float>(value) - (std::is_signed_v<Sample> ? 0.0f : kHalfRange)) / kHalfRange;
  }
}

template <class Sample>
std::span<const float> decode_as(AudioBlock& block, std::span<float> scratch) {
  const std::size_t channels = block.format.channels;
  const auto mono = scratch.first(std::min(scratch.size(), block.bytes.size() / (channels * sizeof(Sample))));
  const float share = 1.0f / static_cast<float>(channels);
  for (float& mean : mono) {
    float sum = 0;
    for (std::size_t channel = 0; channel < channels; ++channel) {
      Sample value;
      std::memcpy(&value, block.bytes.data(), sizeof value);
      block.bytes = block.bytes.subspan(sizeof value);
      sum += to_float(value);
    }
    mean = sum * share;
  }
  return mono;
}

}  // namespace

std::span<const float> decode_input_data_to_mono(AudioBlock& block, std::span<float> scratch) {
  if (block.format.channels == 0) return {};
  switch (block.format.sample_format) {
    using enum tq_platform::SampleFormat;
    case I8: return decode_as<std::int8_t>(block, scratch);
    case I16: return decode_as<std::int16_t>(block, scratch);
    case I32: return decode_as<std::int32_t>(block, scratch);
    case U8: return decode_as<std::uint8_t>(block, scratch);
    case U16: return decode_as<std::uint16_t>(block, scratch);
    case F32: return decode_as<float>(block, scratch);
    case F64: return decode_as<double>(block, scratch);
    case Other: break;
  }
  return {};
}

}  // namespace tq_audio::capture
