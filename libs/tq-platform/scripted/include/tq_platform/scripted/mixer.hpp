#pragma once

#include <functional>
#include <map>

#include "tq_base/guarded.hpp"
#include "tq_platform/mixer.hpp"

namespace tq_platform {

class ScriptedMixer final : public Mixer {
 public:
  static constexpr MixerDevice kSpeakers{Direction::Output, 1};
  static constexpr MixerDevice kMicrophone{Direction::Input, 2};

  /// A device has just the controls that are listed.
  struct Controls {
    std::map<MixerChannel, float> volumes{{0, 0.8f}};
    std::map<MixerChannel, bool> mutes{{0, false}};
    /// What writing to one gives; only `Done` changes it.
    MixerWrite volume_write = MixerWrite::Done;
    MixerWrite mute_write = MixerWrite::Done;
  };

  struct Script {
    std::map<MixerDevice, Controls> devices{{kSpeakers, {}}, {kMicrophone, {}}};
    std::optional<MixerDevice> default_output = kSpeakers;
    std::optional<MixerDevice> default_input = kMicrophone;
    /// Runs on the writer's thread, with no lock of the mixer held.
    std::function<void()> before_volume_write;
  };

  tq_base::Guarded<Script> script;

  std::optional<MixerDevice> default_device(Direction direction) override;
  std::optional<float> volume(MixerDevice device, MixerChannel channel) override;
  MixerWrite set_volume(MixerDevice device, MixerChannel channel, float volume) override;
  std::optional<bool> is_muted(MixerDevice device, MixerChannel channel) override;
  MixerWrite set_muted(MixerDevice device, MixerChannel channel, bool muted) override;
};

}  // namespace tq_platform
