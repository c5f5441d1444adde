#pragma once

#include <chrono>
#include <memory>

#include "tq_platform/mixer.hpp"

namespace tq_platform::pulse {

/// A device has controls for channel 0 alone, which keep the balance between its channels.
std::unique_ptr<Mixer> make_mixer(std::chrono::milliseconds time_limit);

}  // namespace tq_platform::pulse
