#include "pulse/mixer.hpp"

#include <algorithm>
#include <cmath>

#include "pulse/devices.hpp"

namespace tq_platform::pulse {
namespace {

bool is_output(MixerDevice device) { return device.direction == Direction::Output; }

class PulseMixer final : public Mixer {
 public:
  explicit PulseMixer(std::chrono::milliseconds time_limit) : server_(time_limit) {}

  std::optional<MixerDevice> default_device(Direction direction) override {
    const auto device = find(direction, direction == Direction::Output ? default_sink : default_source);
    if (!device || device->is_monitor) return std::nullopt;
    return MixerDevice{direction, device->index};
  }

  std::optional<float> volume(MixerDevice device, MixerChannel channel) override {
    const auto found = find(device, channel);
    if (!found) return std::nullopt;
    return static_cast<float>(pa_cvolume_max(&found->volume)) / PA_VOLUME_NORM;
  }

  MixerWrite set_volume(MixerDevice device, MixerChannel channel, float volume) override {
    auto found = find(device, channel);
    if (!found) return outcome_of(found.error());
    pa_cvolume_scale(&found->volume, static_cast<pa_volume_t>(std::lround(volume * PA_VOLUME_NORM)));
    const auto set = is_output(device) ? pa_context_set_sink_volume_by_index : pa_context_set_source_volume_by_index;
    return write(set, device, &found->volume);
  }

  std::optional<bool> is_muted(MixerDevice device, MixerChannel channel) override {
    const auto found = find(device, channel);
    if (!found) return std::nullopt;
    return found->muted;
  }

  MixerWrite set_muted(MixerDevice device, MixerChannel channel, bool muted) override {
    if (channel != 0) return MixerWrite::NotWritable;
    const auto set = is_output(device) ? pa_context_set_sink_mute_by_index : pa_context_set_source_mute_by_index;
    return write(set, device, muted);
  }

 private:
  static MixerWrite outcome_of(const AudioFailure& failure) {
    return failure.code == PA_ERR_NOENTITY ? MixerWrite::NotWritable : MixerWrite::Failed;
  }

  AudioResult<Device> find(Direction direction, const std::string& name) {
    const auto find_device = direction == Direction::Output ? find_sink : find_source;
    return server_.with([&](Connection& connection) { return find_device(connection, name); });
  }

  AudioResult<Device> find(MixerDevice device, MixerChannel channel) {
    if (channel != 0) return std::unexpected(failure_of(PA_ERR_NOENTITY));
    return find(device.direction, std::to_string(device.id));
  }

  MixerWrite write(auto set, MixerDevice device, auto value) {
    const auto result = server_.with([&](Connection& connection) {
      return connection.command(
          [&](pa_context* context, auto done, void* data) { return set(context, device.id, value, done, data); });
    });
    return result ? MixerWrite::Done : outcome_of(result.error());
  }

  Server server_;
};

}  // namespace

std::unique_ptr<Mixer> make_mixer(std::chrono::milliseconds time_limit) {
  return std::make_unique<PulseMixer>(time_limit);
}

}  // namespace tq_platform::pulse
