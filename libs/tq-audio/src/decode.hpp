#pragma once

#include <span>

#include "tq_platform/audio_capture.hpp"

namespace tq_audio::capture {

/// Takes as many whole frames off the front of `block` as fit into `scratch`, and gives the mean of each one's
/// channels. Empty when no frame is left, or the format is not one that we decode.
std::span<const float> decode_input_data_to_mono(tq_platform::AudioBlock& block, std::span<float> scratch);

}  // namespace tq_audio::capture
