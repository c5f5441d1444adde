#pragma once

#include "tq_base/guarded.hpp"
#include "tq_platform/audio_capture.hpp"

namespace tq_platform {

/// Devices that a test describes, and that deliver what it feeds them, on its own thread.
class ScriptedAudioCapture final : public AudioCapture {
 public:
  enum class Source { Microphone, SystemAudio };

  struct Script {
    std::vector<InputDevice> devices{{"built-in", "Built-in Microphone"}};
    std::optional<InputDevice> default_device = devices.front();
    AudioFormat microphone_format;
    AudioFormat system_audio_format{.channels = 2};
    /// Each makes its step fail for as long as it is set.
    std::optional<AudioFailure> list_failure, format_failure, open_failure, start_failure;
    std::optional<AudioFailure> system_audio_open_failure, system_audio_start_failure;
  };

  struct Record {
    std::vector<InputDevice> opened_devices;
    std::vector<std::int32_t> excluded_pids;
  };

  tq_base::Guarded<Script> script;
  tq_base::Guarded<Record> record;

  std::size_t running_streams(Source source) const;

  /// One block to each running stream, in the format that it was opened with unless another is given.
  void feed_bytes(Source source, std::span<const std::byte> bytes, std::optional<AudioFormat> format = {});
  template <class Sample = float>
  void feed(Source source, const std::vector<Sample>& samples, std::optional<AudioFormat> format = {}) {
    feed_bytes(source, std::as_bytes(std::span(samples)), format);
  }
  void report_error(Source source, const std::string& message);
  void report_device_change();

  AudioResult<std::vector<InputDevice>> input_devices() override;
  std::optional<InputDevice> default_input_device() override;
  AudioResult<AudioFormat> default_format(const InputDevice& device) override;
  AudioResult<std::unique_ptr<AudioStream>> open_input(const InputDevice& device, const AudioFormat& format,
                                                       StreamCallbacks callbacks) override;
  AudioResult<std::unique_ptr<AudioStream>> open_system_audio(std::span<const std::int32_t> excluded_pids,
                                                              StreamCallbacks callbacks) override;

 private:
  class Stream;

  void for_each_running(Source source, const std::function<void(const Stream&)>& action) const;

  tq_base::Guarded<std::vector<const Stream*>> running_;
};

}  // namespace tq_platform
