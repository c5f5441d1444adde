#pragma once

#include <map>

#include "tq_base/guarded.hpp"
#include "tq_platform/mixer.hpp"

namespace tq_native {

/// Lowers the output while the user dictates. Safe from any thread.
class AudioDucker {
 public:
  explicit AudioDucker(tq_platform::Mixer& mixer) : mixer_(mixer) {}

  /// Lowers the default output to `level`, but never raises it. Mutes for a level near 0, or when it has no volume.
  bool duck(float level);
  /// Gives every ducked device what it had before. False only when a volume could be written and that failed.
  bool restore();

 private:
  struct SavedVolumeState {
    std::map<tq_platform::MixerChannel, float> volumes;
    std::optional<bool> was_muted;
  };

  SavedVolumeState read_state(tq_platform::MixerDevice device);
  bool lower(tq_platform::MixerDevice device, const SavedVolumeState& saved, float level);
  bool mute(tq_platform::MixerDevice device);

  tq_platform::Mixer& mixer_;
  /// Held across the mixer's calls: a duck in the middle of a restore would save the lowered volume as the user's.
  tq_base::Guarded<std::map<tq_platform::MixerDevice, SavedVolumeState>> saved_;
};

}  // namespace tq_native
