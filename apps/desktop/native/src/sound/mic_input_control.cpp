#include "sound/mic_input_control.hpp"

#include <algorithm>

#include "tq_platform/mixer.hpp"
#include "tq_platform/permissions.hpp"

namespace tq_native::mic_input_control {
namespace {

using namespace tq_platform;

constexpr MixerChannel kInputChannels[] = {0, 1};
constexpr float kInaudibleVolume = 0.005f;
constexpr float kVolumeWorthRaising = 0.01f;
constexpr float kRaisedVolume = 0.85f;

bool is_at_most(std::optional<float> volume, float limit) { return volume && *volume <= limit; }

}  // namespace

bool is_muted(const Backend& backend) {
  if (is_refused(backend.permissions->status(Permission::Microphone))) return true;
  Mixer& mixer = *backend.mixer;
  const auto device = mixer.default_device(Direction::Input);
  // A missing device is not a muted one: unmuting could not help.
  return device && std::ranges::any_of(kInputChannels, [&](MixerChannel channel) {
           return mixer.is_muted(*device, channel).value_or(false) ||
                  is_at_most(mixer.volume(*device, channel), kInaudibleVolume);
         });
}

bool unmute(const Backend& backend) {
  Mixer& mixer = *backend.mixer;
  const auto device = mixer.default_device(Direction::Input);
  if (!device) return false;
  bool failed = false;
  for (const MixerChannel channel : kInputChannels) {
    failed |= mixer.set_muted(*device, channel, false) == MixerWrite::Failed;
    if (is_at_most(mixer.volume(*device, channel), kVolumeWorthRaising)) {
      failed |= mixer.set_volume(*device, channel, kRaisedVolume) == MixerWrite::Failed;
    }
  }
  return !failed && !is_muted(backend);
}

}  // namespace tq_native::mic_input_control
