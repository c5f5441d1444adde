#pragma once

#include <chrono>

#include "tq_platform/audio_capture.hpp"

namespace tq_platform {

/// Over PulseAudio, which PipeWire serves too; it needs no display and no main loop. It connects when first asked, and
/// again after the server has gone. Samples are always `F32`. System audio includes our own output.
/// A server that takes longer than `time_limit` to answer counts as failed.
std::unique_ptr<AudioCapture> make_pulse_audio_capture(std::chrono::milliseconds time_limit = std::chrono::seconds(5));

}  // namespace tq_platform
