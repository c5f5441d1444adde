#pragma once

#include "tq_platform/backend.hpp"

namespace tq_native::mic_input_control {

/// The default microphone is muted, refused to us, or at next to no volume. Never true when there is none.
bool is_muted(const tq_platform::Backend& backend);

/// Clears the mute, and raises a volume that is next to nothing. Whether the microphone can be heard afterwards.
bool unmute(const tq_platform::Backend& backend);

}  // namespace tq_native::mic_input_control
