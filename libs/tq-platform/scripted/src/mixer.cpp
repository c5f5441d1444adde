#include "tq_platform/scripted/mixer.hpp"

namespace tq_platform {
namespace {

using Controls = ScriptedMixer::Controls;

template <class T>
std::optional<T> read(const ScriptedMixer::Script& script, MixerDevice device,
                      std::map<MixerChannel, T> Controls::* kind, MixerChannel channel) {
  const auto found = script.devices.find(device);
  if (found == script.devices.end() || !(found->second.*kind).contains(channel)) return std::nullopt;
  return (found->second.*kind).at(channel);
}

}  // namespace

std::optional<MixerDevice> ScriptedMixer::default_device(Direction direction) {
  const auto now = script.lock();
  return direction == Direction::Output ? now->default_output : now->default_input;
}

std::optional<float> ScriptedMixer::volume(MixerDevice device, MixerChannel channel) {
  return read(*script.lock(), device, &Controls::volumes, channel);
}

MixerWrite ScriptedMixer::set_volume(MixerDevice device, MixerChannel channel, float volume) {
  if (const auto hook = script.copy().before_volume_write) hook();
  const auto now = script.lock();
  if (!read(*now, device, &Controls::volumes, channel)) return MixerWrite::NotWritable;
  Controls& controls = now->devices.at(device);
  if (controls.volume_write == MixerWrite::Done) controls.volumes[channel] = volume;
  return controls.volume_write;
}

std::optional<bool> ScriptedMixer::is_muted(MixerDevice device, MixerChannel channel) {
  return read(*script.lock(), device, &Controls::mutes, channel);
}

MixerWrite ScriptedMixer::set_muted(MixerDevice device, MixerChannel channel, bool muted) {
  const auto now = script.lock();
  if (!read(*now, device, &Controls::mutes, channel)) return MixerWrite::NotWritable;
  Controls& controls = now->devices.at(device);
  if (controls.mute_write == MixerWrite::Done) controls.mutes[channel] = muted;
  return controls.mute_write;
}

}  // namespace tq_platform
