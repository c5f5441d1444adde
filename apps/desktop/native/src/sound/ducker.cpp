#include "sound/ducker.hpp"

#include <cmath>

namespace tq_native {
namespace {

using tq_platform::MixerChannel;
using tq_platform::MixerDevice;
using tq_platform::MixerWrite;

constexpr MixerChannel kMainChannel = 0;
constexpr MixerChannel kOutputChannels[] = {kMainChannel, 1, 2};
constexpr float kMuteAtOrBelow = 0.001f;

/// NaN becomes 0.
float clamp_volume(float volume) { return std::fmin(std::fmax(volume, 0.0f), 1.0f); }

}  // namespace

bool AudioDucker::duck(float level) {
  const auto device = mixer_.default_device(tq_platform::Direction::Output);
  if (!device) return false;
  level = clamp_volume(level);

  const auto saved = saved_.lock();
  if (!saved->contains(*device)) saved->emplace(*device, read_state(*device));
  if (level <= kMuteAtOrBelow && mute(*device)) return true;
  return lower(*device, saved->at(*device), level) || mute(*device);
}

bool AudioDucker::restore() {
  const auto saved = saved_.lock();
  bool restored = true;
  for (const auto& [device, state] : std::exchange(*saved, {})) {
    if (state.was_muted) mixer_.set_muted(device, kMainChannel, *state.was_muted);
    for (const auto& [channel, volume] : state.volumes) {
      if (mixer_.set_volume(device, channel, clamp_volume(volume)) == MixerWrite::Failed) restored = false;
    }
  }
  return restored;
}

AudioDucker::SavedVolumeState AudioDucker::read_state(MixerDevice device) {
  SavedVolumeState state{.was_muted = mixer_.is_muted(device, kMainChannel)};
  for (const MixerChannel channel : kOutputChannels) {
    if (const auto volume = mixer_.volume(device, channel)) state.volumes[channel] = *volume;
  }
  return state;
}

bool AudioDucker::lower(MixerDevice device, const SavedVolumeState& saved, float level) {
  bool lowered = false;
  for (const MixerChannel channel : kOutputChannels) {
    const float ceiling = saved.volumes.contains(channel) ? saved.volumes.at(channel) : level;
    if (mixer_.set_volume(device, channel, clamp_volume(std::fmin(level, ceiling))) == MixerWrite::Done) lowered = true;
  }
  return lowered;
}

bool AudioDucker::mute(MixerDevice device) { return mixer_.set_muted(device, kMainChannel, true) == MixerWrite::Done; }

}  // namespace tq_native
