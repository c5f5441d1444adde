#pragma once

#include <span>

#include "tq_base/clock.hpp"
#include "tq_base/enum_names.hpp"

namespace tq_native {

inline constexpr double kTargetSampleRate = 16000;

/// The values are the track numbers of the C interface.
enum class AudioTrackKind { Microphone, SystemAudio };
TQ_ENUM_NAMES(AudioTrackKind, "microphone", "system_audio")

enum class AudioPermissionStatus { Unknown, Granted, Denied, SilentZeroTrap };
TQ_ENUM_NAMES(AudioPermissionStatus, "unknown", "granted", "denied", "silent_zero_trap")

struct AudioPCMChunk {
  AudioTrackKind track{};
  /// Valid only during the callback.
  std::span<const float> samples_16k_mono;
  float rms = 0;
  tq_base::Instant timestamp;
};

}  // namespace tq_native
