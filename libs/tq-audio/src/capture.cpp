#include "tq_audio/capture.hpp"

#include <format>

#include "level.hpp"
#include "take_recorder.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_audio::capture {
namespace {

namespace ascii = tq_base::ascii;
using tq_platform::InputDevice;

constexpr std::uint32_t kDefaultRingSeconds = 60;

template <class T>
AudioResult<T> or_stream_error(tq_platform::AudioResult<T> result, std::string_view what) {
  return std::move(result).transform_error([&](const tq_platform::AudioFailure& failure) {
    return AudioError{AudioError::Stream, std::format("{}: {}", what, failure.message)};
  });
}

AudioResult<InputDevice> find_device(tq_platform::AudioCapture& audio, std::string_view wanted) {
  TQ_TRY(const auto devices, or_stream_error(audio.input_devices(), "failed to enumerate input devices"));
  // An equal name goes first, or "USB Mic" would open "USB Mic 2".
  for (const InputDevice& device : devices) {
    if (ascii::equals_ignoring_case(device_display_name(device), wanted)) return device;
    if (ascii::equals_ignoring_case(device.id, wanted)) return device;
  }
  for (const InputDevice& device : devices) {
    if (ascii::lowercased(device_display_name(device)).contains(ascii::lowercased(wanted))) return device;
  }
  return fail(AudioError::DeviceNotFound, std::string(wanted));
}

AudioResult<InputDevice> choose_device(tq_platform::AudioCapture& audio, const std::optional<std::string>& name) {
  if (name && !tq_base::is_blank(*name)) return find_device(audio, tq_base::trim(*name));
  if (auto device = audio.default_input_device()) return std::move(*device);
  return fail(AudioError::NoInputDevice);
}

float bar_height(float rms) {
  if (rms <= kDigitalSilence) return 0.0f;
  return std::clamp((20.0f * std::log10(rms) + 54.0f) / 48.0f, 0.0f, 1.0f);
}

}  // namespace

struct AudioCaptureStream::Shared {
  explicit Shared(std::size_t ring_capacity) : take(ring_capacity) {}

  tq_platform::StreamCallbacks callbacks() {
    return {.on_block = [this](const tq_platform::AudioBlock& block) { take.record(block); },
            .on_error =
                [this](const std::string& message) {
                  tq_base::log::error("tq_audio::capture", "audio input stream error", {{"error", message}});
                  error.replace(message);
                }};
  }

  TakeRecorder take;
  tq_base::Guarded<std::optional<std::string>> error;
};

AudioCaptureStream::AudioCaptureStream() = default;
AudioCaptureStream::AudioCaptureStream(AudioCaptureStream&&) noexcept = default;
AudioCaptureStream::~AudioCaptureStream() = default;

AudioResult<AudioCaptureStream> AudioCaptureStream::start(tq_platform::AudioCapture& audio,
                                                          const std::optional<std::string>& device_name,
                                                          std::optional<std::uint32_t> ring_seconds) {
  TQ_TRY(const InputDevice device, choose_device(audio, device_name));
  AudioCaptureStream capture;
  capture.device_name_ = device_display_name(device);
  TQ_TRY(const auto format,
         or_stream_error(audio.default_format(device),
                         std::format("failed to query default input config for '{}'", capture.device_name_)));

  capture.sample_rate_ = format.sample_rate;
  const std::size_t seconds = std::max(ring_seconds.value_or(kDefaultRingSeconds), 1U);
  capture.shared_ = std::make_unique<Shared>(format.sample_rate * seconds);

  TQ_TRY(capture.stream_, or_stream_error(audio.open_input(device, format, capture.shared_->callbacks()),
                                          "failed to build input stream"));
  TQ_CHECK(or_stream_error(capture.stream_->start(), "failed to start input stream"));
  return capture;
}

std::vector<float> AudioCaptureStream::waveform_bars(std::size_t count) const {
  return compute_waveform_bars(shared_->take.latest(std::max<std::size_t>(sample_rate_ / 5, count)), count);
}

float AudioCaptureStream::rms_level() const { return shared_->take.rms(); }
bool AudioCaptureStream::is_silent_zero_trapped() const { return shared_->take.is_trapped(); }
bool AudioCaptureStream::has_had_signal() const { return shared_->take.has_had_signal(); }
bool AudioCaptureStream::has_overflowed() const { return shared_->take.has_overflowed(); }

std::optional<std::chrono::steady_clock::time_point> AudioCaptureStream::first_block_at() const {
  return shared_->take.first_block_at();
}

bool AudioCaptureStream::has_stream_error() const { return shared_->error.lock()->has_value(); }
std::optional<std::string> AudioCaptureStream::last_stream_error() const { return shared_->error.copy(); }
std::optional<std::string> AudioCaptureStream::take_stream_error() { return shared_->error.replace(std::nullopt); }

Samples AudioCaptureStream::copy_mono_samples() const { return shared_->take.copy(); }
Samples AudioCaptureStream::latest_mono_samples(std::size_t count) const { return shared_->take.latest(count); }
Recorded AudioCaptureStream::mono_samples_since(std::size_t position) const { return shared_->take.since(position); }
std::size_t AudioCaptureStream::held_samples() const { return shared_->take.size(); }

void AudioCaptureStream::stop() {
  // Once the stream is destroyed, no callback is running, so the spill is the owner's.
  stream_.reset();
  shared_->take.settle();
}

Samples AudioCaptureStream::drain_mono_samples() { return shared_->take.drain(); }

AudioResult<Samples> AudioCaptureStream::drain_with_dsp(const dsp::WhisperDspProcessor& processor) {
  return processor.process_to_16khz(drain_mono_samples(), sample_rate_);
}

AudioResult<Samples> AudioCaptureStream::drain_16khz_mono() {
  return dsp::resample_mono(drain_mono_samples(), sample_rate_, tq_types::kSpeechSampleRate);
}

std::string device_display_name(const InputDevice& device) {
  if (!device.name.empty()) return device.name;
  return device.id.empty() ? "Unknown Input Device" : device.id;
}

std::vector<float> compute_waveform_bars(std::span<const float> samples, std::size_t count) {
  std::vector<float> bars(count);
  if (samples.empty()) return bars;
  for (std::size_t bar = 0; bar < count; ++bar) {
    const std::size_t start = samples.size() * bar / count;
    // With fewer samples than bars, neighbours share one.
    const std::size_t end = std::max(samples.size() * (bar + 1) / count, start + 1);
    bars[bar] = bar_height(Level(samples.subspan(start, end - start)).rms());
  }
  return bars;
}

}  // namespace tq_audio::capture
