#include "tq_platform/linux/audio_capture.hpp"

#include "pulse/devices.hpp"
#include "pulse/record_stream.hpp"

namespace tq_platform {
namespace {

class PulseAudioCapture final : public AudioCapture {
 public:
  explicit PulseAudioCapture(std::chrono::milliseconds time_limit) : time_limit_(time_limit), server_(time_limit) {}

  AudioResult<std::vector<InputDevice>> input_devices() override {
    TQ_TRY(const auto sources, server_.with(pulse::list_sources));
    std::vector<InputDevice> devices;
    for (const auto& source : sources) {
      if (!source.is_monitor) devices.push_back({source.name, source.description});
    }
    return devices;
  }

  std::optional<InputDevice> default_input_device() override {
    const auto source = find_source(pulse::default_source);
    if (!source || source->is_monitor) return std::nullopt;
    return InputDevice{source->name, source->description};
  }

  AudioResult<AudioFormat> default_format(const InputDevice& device) override {
    TQ_TRY(const auto source, find_source(device.id));
    return AudioFormat{source.sample_spec.rate, source.sample_spec.channels, SampleFormat::F32};
  }

  AudioResult<std::unique_ptr<AudioStream>> open_input(const InputDevice& device, const AudioFormat& format,
                                                       StreamCallbacks callbacks) override {
    if (format.sample_format != SampleFormat::F32) return std::unexpected(pulse::failure_of(PA_ERR_NOTSUPPORTED));
    return open(device.id, format, std::move(callbacks));
  }

  AudioResult<std::unique_ptr<AudioStream>> open_system_audio(std::span<const std::int32_t>,
                                                              StreamCallbacks callbacks) override {
    TQ_TRY(const auto format, default_format({.id = pulse::default_monitor}));
    return open(pulse::default_monitor, format, std::move(callbacks));
  }

 private:
  AudioResult<pulse::Device> find_source(const std::string& name) {
    return server_.with([&](pulse::Connection& connection) { return pulse::find_source(connection, name); });
  }

  AudioResult<std::unique_ptr<AudioStream>> open(const std::string& source, const AudioFormat& format,
                                                 StreamCallbacks callbacks) const {
    TQ_TRY(auto connection, pulse::Connection::open(time_limit_));
    return std::make_unique<pulse::RecordStream>(std::move(connection), source, format, std::move(callbacks));
  }

  const std::chrono::milliseconds time_limit_;
  pulse::Server server_;
};

}  // namespace

std::unique_ptr<AudioCapture> make_pulse_audio_capture(std::chrono::milliseconds time_limit) {
  return std::make_unique<PulseAudioCapture>(time_limit);
}

}  // namespace tq_platform
