#include "capture/system_audio_tap.hpp"

#include <cmath>
#include <format>
#include <thread>
#include <variant>

#include "capture/mixdown.hpp"
#include "capture/resampler.hpp"
#include "capture/silence_detector.hpp"
#include "tq_base/channel.hpp"
#include "tq_platform/permissions.hpp"

namespace tq_native {
namespace {

using tq_platform::AudioBlock;
using tq_platform::AudioFailure;
using tq_platform::SampleFormat;
using TapStatus = tq_base::Result<void, SystemAudioTapError>;

std::unexpected<SystemAudioTapError> fail(TapFailure kind, std::string text = {}) {
  return std::unexpected(SystemAudioTapError{kind, std::move(text)});
}

auto failing_as(TapFailure kind) {
  return [kind](const AudioFailure& failure) { return SystemAudioTapError{kind, failure.message, failure.code}; };
}

int bits_per_sample(SampleFormat format) {
  switch (format) {
    using enum SampleFormat;
    case I8:
    case U8: return 8;
    case I16:
    case U16: return 16;
    case I32:
    case F32: return 32;
    case F64: return 64;
    case Other: break;
  }
  return 0;
}

TapStatus validate_tap_format(const tq_platform::AudioFormat& format) {
  if (format.sample_rate == 0) return fail(TapFailure::UnsupportedTapFormat, "sample rate is zero");
  const SampleFormat samples = format.sample_format;
  if (samples == SampleFormat::F32) return {};
  const int float_flag = samples == SampleFormat::F64 ? 1 : 0;
  return fail(TapFailure::UnsupportedTapFormat, std::format("format {} flags {} bits {}", std::to_underlying(samples),
                                                            float_flag, bits_per_sample(samples)));
}

/// Turns one source's blocks into chunks. One stream at a time feeds it, so it needs no lock.
class Track {
 public:
  Track(AudioTrackKind kind, const TapCallbacks& callbacks, tq_base::Clock& clock)
      : kind_(kind), callbacks_(callbacks), clock_(clock) {}

  void restart_at(double sample_rate) { resampler_ = StreamingResampler16k(sample_rate); }

  void deliver(const AudioBlock& block) {
    const tq_base::Instant arrival = clock_.instant();
    const double rate = block.format.sample_rate;
    if (rate > 0 && std::abs(rate - resampler_.source_sample_rate()) > 0.5) restart_at(rate);
    extract_mono_float32(block, mono_);
    const auto samples = resampler_.process(mono_);
    if (samples.empty()) return;
    if (const auto status = detector_.observe(samples, kTargetSampleRate))
      callbacks_.on_permission_status(kind_, *status);
    callbacks_.on_chunk({kind_, samples, compute_rms(samples), arrival});
  }

 private:
  AudioTrackKind kind_;
  const TapCallbacks& callbacks_;
  tq_base::Clock& clock_;
  tq_base::WipedVector<float> mono_;
  StreamingResampler16k resampler_{kTargetSampleRate};
  SilentZeroTrapDetector detector_;
};

}  // namespace

/// All that belongs to one start, so that a late restart can't outlive it.
class SystemAudioTap::Capture {
 public:
  Capture(const tq_platform::Backend& backend, TapCallbacks callbacks)
      : audio_(*backend.audio_capture),
        phrases_(backend.phrases),
        callbacks_(std::move(callbacks)),
        microphone_(AudioTrackKind::Microphone, callbacks_, *backend.clock),
        system_audio_(AudioTrackKind::SystemAudio, callbacks_, *backend.clock) {}

  TapStatus start_microphone() {
    TQ_CHECK(open_microphone());
    restarter_ = std::jthread([this](std::stop_token stop) { follow_microphone_changes(stop); });
    return {};
  }

  TapStatus start_system_audio(std::span<const std::int32_t> excluded_pids) {
    const tq_platform::StreamCallbacks callbacks{
        .on_block = [this](const AudioBlock& block) { system_audio_.deliver(block); },
        .on_error =
            [this](const std::string& reason) {
              callbacks_.on_error(AudioTrackKind::SystemAudio,
                                  std::format("System audio capture stopped ({}).", reason));
            }};
    TQ_TRY(system_audio_stream_, audio_.open_system_audio(excluded_pids, callbacks)
                                     .transform_error(failing_as(TapFailure::ProcessTapCreationFailed)));
    TQ_CHECK(validate_tap_format(system_audio_stream_->format()));
    system_audio_.restart_at(system_audio_stream_->format().sample_rate);
    return system_audio_stream_->start().transform_error(failing_as(TapFailure::AggregateDeviceCreationFailed));
  }

 private:
  TapStatus open_microphone() {
    const auto device = audio_.default_input_device();
    if (!device) return fail(TapFailure::NoInputDevice);
    const auto format = audio_.default_format(*device);
    if (!format || format->sample_rate == 0 || format->channels == 0) return fail(TapFailure::NoInputDevice);

    microphone_.restart_at(format->sample_rate);
    const auto ask_for_restart = [this](const auto&...) { restart_requests_.try_send({}); };
    const tq_platform::StreamCallbacks callbacks{
        .on_block = [this](const AudioBlock& block) { microphone_.deliver(block); },
        .on_error = ask_for_restart,
        .on_device_changed = ask_for_restart};
    const auto engine_failed = failing_as(TapFailure::AudioEngineStartFailed);
    TQ_TRY(auto stream, audio_.open_input(*device, *format, callbacks).transform_error(engine_failed));
    TQ_CHECK(stream->start().transform_error(engine_failed));
    microphone_stream_ = std::move(stream);
    return {};
  }

  void follow_microphone_changes(const std::stop_token& stop) {
    while (restart_requests_.receive(stop) && !stop.stop_requested()) {
      microphone_stream_.reset();
      // The new stream also answers whatever else the old one has asked for.
      restart_requests_.try_receive();
      const TapStatus reopened = open_microphone();
      if (reopened || stop.stop_requested()) continue;
      // The user reads this, so it is the sentence that a failed start would have given, not the failure's name.
      return callbacks_.on_error(AudioTrackKind::Microphone,
                                 std::format("The microphone input changed and could not be restarted: {}",
                                             MeetingCaptureError::from(reopened.error(), phrases_).message));
    }
  }

  // Destroyed from the bottom up: the restarter, then the streams, then what their callbacks use.
  tq_platform::AudioCapture& audio_;
  const tq_platform::Phrases& phrases_;
  const TapCallbacks callbacks_;
  Track microphone_;
  Track system_audio_;
  tq_base::Channel<std::monostate> restart_requests_{1};
  std::unique_ptr<tq_platform::AudioStream> system_audio_stream_;
  std::unique_ptr<tq_platform::AudioStream> microphone_stream_;
  std::jthread restarter_;
};

SystemAudioTap::SystemAudioTap(const tq_platform::Backend& backend) : backend_(backend) {}

SystemAudioTap::~SystemAudioTap() = default;

TapStatus SystemAudioTap::start(const TapSources& sources, TapCallbacks callbacks) {
  const auto running = capture_.lock();
  running->reset();
  if (sources.microphone && is_refused(backend_.permissions->status(tq_platform::Permission::Microphone))) {
    callbacks.on_permission_status(AudioTrackKind::Microphone, AudioPermissionStatus::Denied);
    return fail(TapFailure::MicrophonePermissionDenied);
  }
  if (!sources.microphone && !sources.system_audio) return fail(TapFailure::NothingToCapture);

  auto capture = std::make_unique<Capture>(backend_, std::move(callbacks));
  if (sources.microphone) TQ_CHECK(capture->start_microphone());
  if (sources.system_audio) TQ_CHECK(capture->start_system_audio(sources.excluded_pids));
  *running = std::move(capture);
  return {};
}

void SystemAudioTap::stop() { capture_.lock()->reset(); }

}  // namespace tq_native
