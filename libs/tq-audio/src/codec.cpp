#include "tq_audio/codec.hpp"

#include <concepts>
#include <cstdint>
#include <limits>

#include "level.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_audio::codec {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint16_t kBytesPerSample = 2;
constexpr std::uint16_t kIntegerPcm = 1;
constexpr std::uint16_t kChannels = 1;

template <std::unsigned_integral T>
void append_little_endian(std::string& bytes, T value) {
  for (std::size_t index = 0; index < sizeof value; ++index) bytes += static_cast<char>(value >> (8 * index));
}

void append_header(std::string& wav, std::uint32_t data_bytes) {
  wav += "RIFF";
  append_little_endian<std::uint32_t>(wav, kHeaderBytes - 8 + data_bytes);
  wav += "WAVEfmt ";
  append_little_endian<std::uint32_t>(wav, 16);
  append_little_endian(wav, kIntegerPcm);
  append_little_endian(wav, kChannels);
  append_little_endian(wav, tq_types::kSpeechSampleRate);
  append_little_endian<std::uint32_t>(wav, tq_types::kSpeechSampleRate * kBytesPerSample);
  append_little_endian(wav, kBytesPerSample);
  append_little_endian<std::uint16_t>(wav, 8 * kBytesPerSample);
  wav += "data";
  append_little_endian(wav, data_bytes);
}

std::uint16_t to_pcm(float sample) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(finite_or_zero(sample), -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

AudioResult<std::string> encode_wav_16khz_mono_i16(std::span<const float> samples) {
  const std::size_t data_bytes = samples.size() * kBytesPerSample;
  if (data_bytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) {
    return fail(AudioError::WavCodec, "failed to finalize WAV stream: too many samples for one file");
  }
  std::string wav;
  wav.reserve(kHeaderBytes + data_bytes);
  append_header(wav, static_cast<std::uint32_t>(data_bytes));
  for (const float sample : samples) append_little_endian(wav, to_pcm(sample));
  return wav;
}

}  // namespace tq_audio::codec
