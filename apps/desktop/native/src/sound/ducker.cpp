#include "sound/ducker.hpp"

#include <cmath>

#include "tq_base/environment.hpp"
#include "tq_base/files.hpp"
#include "tq_base/json_codec.hpp"
#include "tq_base/json_record.hpp"
#include "tq_base/log.hpp"
#include "tq_types/identity.hpp"

namespace tq_native {
namespace {

using tq_platform::MixerChannel;
using tq_platform::MixerDevice;
using tq_platform::MixerWrite;

constexpr MixerChannel kMainChannel = 0;
constexpr MixerChannel kOutputChannels[] = {kMainChannel, 1, 2};
constexpr float kMuteAtOrBelow = 0.001f;
/// A level read back may differ from the one written by the server's rounding.
constexpr float kSameLevel = 0.01f;
constexpr std::string_view kLogTarget = "tq_native::ducking";

/// NaN becomes 0.
float clamp_level(float level) { return std::fmin(std::fmax(level, 0.0f), 1.0f); }
/// A volume may be above 100 %, and is given back so. NaN becomes 0.
float clamp_volume(float volume) { return std::fmax(volume, 0.0f); }

struct ChannelVolume {
  MixerChannel channel = 0;
  float volume = 0;
  TQ_JSON_RECORD(ChannelVolume, channel, volume)
};

struct DeviceRecord {
  bool is_output = true;
  std::uint32_t id = 0;
  std::vector<ChannelVolume> volumes;
  std::optional<bool> was_muted;
  std::optional<float> ducked_to;
  bool muted_by_us = false;
  TQ_JSON_RECORD(DeviceRecord, is_output, id, volumes, was_muted, ducked_to, muted_by_us)
};

struct DuckingRecord {
  std::vector<DeviceRecord> devices;
  TQ_JSON_RECORD(DuckingRecord, devices)
};

std::map<MixerDevice, AudioDucker::SavedVolumeState> read_record(const std::optional<std::filesystem::path>& file) {
  std::map<MixerDevice, AudioDucker::SavedVolumeState> saved;
  if (!file) return saved;
  const auto text = tq_base::read_file(*file);
  if (!text) return saved;
  const auto record = tq_base::from_json_text<DuckingRecord>(*text);
  if (!record) {
    tq_base::log::warn(kLogTarget, "ignored an unreadable ducking record", {{"error", record.error().message}});
    return saved;
  }
  for (const DeviceRecord& device : record->devices) {
    AudioDucker::SavedVolumeState& state =
        saved[{.direction = device.is_output ? tq_platform::Direction::Output : tq_platform::Direction::Input,
               .id = device.id}];
    for (const auto& [channel, volume] : device.volumes) state.volumes[channel] = volume;
    state.was_muted = device.was_muted;
    state.ducked_to = device.ducked_to;
    state.muted_by_us = device.muted_by_us;
  }
  return saved;
}

}  // namespace

std::optional<std::filesystem::path> default_ducking_record() {
  const auto runtime = tq_base::environment_variable("XDG_RUNTIME_DIR");
  if (!runtime || runtime->empty()) return std::nullopt;
  return std::filesystem::path(*runtime) / tq_types::kBundleIdentifier / "ducked-volume.json";
}

AudioDucker::AudioDucker(tq_platform::Mixer& mixer, std::optional<std::filesystem::path> record)
    : mixer_(mixer), record_(std::move(record)), left_over_(read_record(record_)) {}

bool AudioDucker::duck(float level) {
  const auto device = mixer_.default_device(tq_platform::Direction::Output);
  if (!device) return false;
  level = clamp_level(level);

  const auto saved = saved_.lock();
  if (!saved->contains(*device)) saved->emplace(*device, read_state(*device));
  SavedVolumeState& state = saved->at(*device);
  state.ducked_to = level;
  state.muted_by_us = level <= kMuteAtOrBelow;
  write_record(*saved);
  if (state.muted_by_us && mute(*device)) return true;
  if (lower(*device, state, level)) return true;
  state.muted_by_us = true;
  write_record(*saved);
  return mute(*device);
}

bool AudioDucker::restore() {
  const auto saved = saved_.lock();
  bool restored = put_back_left_over(*saved);
  for (const auto& [device, state] : std::exchange(*saved, {})) restored &= put_back(device, state);
  write_record(*saved);
  return restored;
}

bool AudioDucker::restore_left_over() {
  const auto saved = saved_.lock();
  const bool restored = put_back_left_over(*saved);
  write_record(*saved);
  return restored;
}

bool AudioDucker::put_back_left_over(const Saved& saved) {
  bool restored = true;
  for (const auto& [device, state] : std::exchange(*left_over_.lock(), {})) {
    if (!saved.contains(device) && is_as_we_left_it(device, state)) restored &= put_back(device, state);
  }
  return restored;
}

bool AudioDucker::put_back(MixerDevice device, const SavedVolumeState& state) {
  if (state.was_muted) mixer_.set_muted(device, kMainChannel, *state.was_muted);
  bool restored = true;
  for (const auto& [channel, volume] : state.volumes) {
    if (mixer_.set_volume(device, channel, clamp_volume(volume)) == MixerWrite::Failed) restored = false;
  }
  return restored;
}

bool AudioDucker::is_as_we_left_it(MixerDevice device, const SavedVolumeState& state) {
  if (state.muted_by_us) return mixer_.is_muted(device, kMainChannel).value_or(false);
  const auto volume = mixer_.volume(device, kMainChannel);
  return volume && state.ducked_to && std::fabs(*volume - *state.ducked_to) <= kSameLevel;
}

void AudioDucker::write_record(const Saved& saved) const {
  if (!record_) return;
  Saved all = *left_over_.lock();
  for (const auto& [device, state] : saved) all.insert_or_assign(device, state);
  std::error_code ignored;
  if (all.empty()) {
    std::filesystem::remove(*record_, ignored);
    return;
  }
  DuckingRecord record;
  for (const auto& [device, state] : all) {
    DeviceRecord& written = record.devices.emplace_back(DeviceRecord{
        .is_output = device.direction == tq_platform::Direction::Output,
        .id = device.id,
        .was_muted = state.was_muted,
        .ducked_to = state.ducked_to,
        .muted_by_us = state.muted_by_us,
    });
    for (const auto& [channel, volume] : state.volumes) written.volumes.push_back({channel, volume});
  }
  std::filesystem::create_directories(record_->parent_path(), ignored);
  if (const auto written = tq_base::replace_file(*record_, tq_base::to_json(record).dump()); !written) {
    tq_base::log::warn(kLogTarget, "could not write the ducking record", {{"error", written.error().message()}});
  }
}

AudioDucker::SavedVolumeState AudioDucker::read_state(MixerDevice device) {
  SavedVolumeState state{.was_muted = mixer_.is_muted(device, kMainChannel)};
  for (const MixerChannel channel : kOutputChannels) {
    if (const auto volume = mixer_.volume(device, channel)) state.volumes[channel] = *volume;
  }
  return state;
}

bool AudioDucker::lower(MixerDevice device, SavedVolumeState& saved, float level) {
  bool lowered = false;
  for (const MixerChannel channel : kOutputChannels) {
    const float ceiling = saved.volumes.contains(channel) ? saved.volumes.at(channel) : level;
    if (mixer_.set_volume(device, channel, std::fmin(level, clamp_volume(ceiling))) == MixerWrite::Done) {
      lowered = true;
    }
  }
  return lowered;
}

bool AudioDucker::mute(MixerDevice device) { return mixer_.set_muted(device, kMainChannel, true) == MixerWrite::Done; }

}  // namespace tq_native
