#pragma once

#include <span>
#include <string>

#include "tq_audio/error.hpp"

namespace tq_audio::codec {

/// The bytes of a WAV file. The samples must be at 16 kHz already. Fails only beyond the format's 4 GiB.
AudioResult<std::string> encode_wav_16khz_mono_i16(std::span<const float> samples);

}  // namespace tq_audio::codec
