#pragma once

#include "tq_base/wipe.hpp"
#include "tq_platform/audio_capture.hpp"

namespace tq_native {

/// Replaces `mono` by the mean of each whole frame. Empty unless the block holds floats or 16- or 32-bit integers.
void extract_mono_float32(const tq_platform::AudioBlock& block, tq_base::WipedVector<float>& mono);

}  // namespace tq_native
