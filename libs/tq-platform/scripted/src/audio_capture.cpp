#include "tq_platform/scripted/audio_capture.hpp"

namespace tq_platform {

class ScriptedAudioCapture::Stream final : public AudioStream {
 public:
  Stream(ScriptedAudioCapture& owner, Source source, AudioFormat format, StreamCallbacks callbacks)
      : source(source), callbacks(std::move(callbacks)), owner_(owner), format_(format) {}
  ~Stream() override { std::erase(*owner_.running_.lock(), this); }

  AudioFormat format() const override { return format_; }

  AudioResult<void> start() override {
    const auto script = owner_.script.copy();
    const auto& failure = source == Source::Microphone ? script.start_failure : script.system_audio_start_failure;
    if (failure) return std::unexpected(*failure);
    owner_.running_.lock()->push_back(this);
    return {};
  }

  const Source source;
  const StreamCallbacks callbacks;

 private:
  ScriptedAudioCapture& owner_;
  const AudioFormat format_;
};

void ScriptedAudioCapture::for_each_running(Source source, const std::function<void(const Stream&)>& action) const {
  // Holding the lock makes a stream's destructor wait for its callback.
  const auto running = running_.lock();
  for (const Stream* stream : *running) {
    if (stream->source == source) action(*stream);
  }
}

std::size_t ScriptedAudioCapture::running_streams(Source source) const {
  std::size_t count = 0;
  for_each_running(source, [&](const Stream&) { ++count; });
  return count;
}

void ScriptedAudioCapture::feed_bytes(Source source, std::span<const std::byte> bytes,
                                      std::optional<AudioFormat> format) {
  for_each_running(source, [&](const Stream& stream) {
    if (stream.callbacks.on_block) stream.callbacks.on_block({format.value_or(stream.format()), bytes});
  });
}

void ScriptedAudioCapture::report_error(Source source, const std::string& message) {
  for_each_running(source, [&](const Stream& stream) {
    if (stream.callbacks.on_error) stream.callbacks.on_error(message);
  });
}

void ScriptedAudioCapture::report_device_change() {
  for_each_running(Source::Microphone, [](const Stream& stream) {
    if (stream.callbacks.on_device_changed) stream.callbacks.on_device_changed();
  });
}

AudioResult<std::vector<InputDevice>> ScriptedAudioCapture::input_devices() {
  const auto now = script.lock();
  if (now->list_failure) return std::unexpected(*now->list_failure);
  return now->devices;
}

std::optional<InputDevice> ScriptedAudioCapture::default_input_device() { return script.lock()->default_device; }

AudioResult<AudioFormat> ScriptedAudioCapture::default_format(const InputDevice&) {
  const auto now = script.lock();
  if (now->format_failure) return std::unexpected(*now->format_failure);
  return now->microphone_format;
}

AudioResult<std::unique_ptr<AudioStream>> ScriptedAudioCapture::open_input(const InputDevice& device,
                                                                           const AudioFormat& format,
                                                                           StreamCallbacks callbacks) {
  if (const auto failure = script.copy().open_failure) return std::unexpected(*failure);
  record.lock()->opened_devices.push_back(device);
  return std::make_unique<Stream>(*this, Source::Microphone, format, std::move(callbacks));
}

AudioResult<std::unique_ptr<AudioStream>> ScriptedAudioCapture::open_system_audio(
    std::span<const std::int32_t> excluded_pids, StreamCallbacks callbacks) {
  const auto now = script.copy();
  if (now.system_audio_open_failure) return std::unexpected(*now.system_audio_open_failure);
  record.lock()->excluded_pids.assign(excluded_pids.begin(), excluded_pids.end());
  return std::make_unique<Stream>(*this, Source::SystemAudio, now.system_audio_format, std::move(callbacks));
}

}  // namespace tq_platform
