#pragma once

#include <cstdint>
#include <span>

#include "tq_audio/error.hpp"
#include "tq_audio/samples.hpp"
#include "tq_types/dictation.hpp"

/// Pure functions over a whole take. Each reads a sample that is not finite as 0.
namespace tq_audio::dsp {

/// Turns a take into clean speech: high-pass filter, noise suppression, automatic gain and a soft limiter.
struct WhisperDspProcessor {
  /// The filter is skipped unless this lies between 0 and 0.45 of the sample rate.
  float highpass_hz = 90.0f;
  tq_types::WhisperModeConfig whisper_mode;

  AudioResult<Samples> process_to_16khz(std::span<const float> samples, std::uint32_t sample_rate) const;
};

/// Gives ceil(n × to_rate / from_rate) samples, with no delay.
AudioResult<Samples> resample_mono(std::span<const float> samples, std::uint32_t from_rate, std::uint32_t to_rate);

/// Gives as many samples as it takes.
Samples denoise_48khz_mono(std::span<const float> samples);

}  // namespace tq_audio::dsp
