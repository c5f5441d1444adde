#pragma once

#include "tq_platform/backend.hpp"

namespace tq_native::mic_input_control {

/// Also true when there is no microphone, when it is refused to us, or when its volume is next to nothing.
bool is_muted(const tq_platform::Backend& backend);

/// Clears the mute, and raises a volume that is next to nothing. Whether the microphone can be heard afterwards.
bool unmute(const tq_platform::Backend& backend);

}  // namespace tq_native::mic_input_control
