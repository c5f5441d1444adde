#pragma once

#include "tq_base/wipe.hpp"

namespace tq_audio {

/// Mono sound, from -1 to 1. It is somebody's voice, so it is wiped when it goes.
using Samples = tq_base::WipedVector<float>;

}  // namespace tq_audio
