#pragma once

#include <filesystem>
#include <map>

#include "tq_base/guarded.hpp"
#include "tq_platform/mixer.hpp"

namespace tq_native {

/// Lowers the output while the user dictates. Safe from any thread.
///
/// The volumes that it lowers are written to `record` first, so that a process that was killed while they were low
/// has them put back by the next one's `restore`.
class AudioDucker {
 public:
  AudioDucker(tq_platform::Mixer& mixer, std::optional<std::filesystem::path> record);

  /// Lowers the default output to `level`, but never raises it. Mutes for a level near 0, or when it has no volume.
  bool duck(float level);
  /// Gives every ducked device what it had before, also those that an earlier process left ducked, unless the user has
  /// changed them since. False only when a volume could be written and that failed.
  bool restore();
  /// Only what an earlier process left ducked; a duck of this one's stays.
  bool restore_left_over();

  struct SavedVolumeState {
    std::map<tq_platform::MixerChannel, float> volumes;
    std::optional<bool> was_muted;
    /// What the main control was set to.
    std::optional<float> ducked_to;
    bool muted_by_us = false;
  };

 private:
  using Saved = std::map<tq_platform::MixerDevice, SavedVolumeState>;

  SavedVolumeState read_state(tq_platform::MixerDevice device);
  bool lower(tq_platform::MixerDevice device, SavedVolumeState& saved, float level);
  bool mute(tq_platform::MixerDevice device);
  bool put_back(tq_platform::MixerDevice device, const SavedVolumeState& state);
  bool put_back_left_over(const Saved& saved);
  /// A duck with no record on disk would be lost with the process.
  void write_record(const Saved& saved) const;
  bool is_as_we_left_it(tq_platform::MixerDevice device, const SavedVolumeState& state);

  tq_platform::Mixer& mixer_;
  const std::optional<std::filesystem::path> record_;
  /// Held across the mixer's calls: a duck in the middle of a restore would save the lowered volume as the user's.
  tq_base::Guarded<Saved> saved_;
  /// Read from the record at the start: what an earlier process lowered.
  tq_base::Guarded<Saved> left_over_;
};

/// `$XDG_RUNTIME_DIR/app.quelvo.desktop/ducked-volume.json`, which lasts as long as the login and its sound server.
std::optional<std::filesystem::path> default_ducking_record();

}  // namespace tq_native
