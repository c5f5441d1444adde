#include "dictation/take.hpp"

#include <format>

#include "tq_audio/dsp.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRingSeconds = 120;
constexpr std::uint64_t kShortestTakeMs = 150;
constexpr std::size_t kMeterBars = 12;
constexpr auto kMeterInterval = 75ms;

}  // namespace

CommandResult<std::unique_ptr<Take>> Take::start(AppState& state, tq_platform::AudioCapture* audio,
                                                 tq_types::DictationMode mode) {
  if (!audio) return std::unexpected(tq_audio::AudioError{tq_audio::AudioError::NoInputDevice});
  const auto settings = state.audio_capture_config.copy();
  TQ_TRY(auto stream, tq_audio::capture::AudioCaptureStream::start(*audio, settings.input_device_name, kRingSeconds));

  std::unique_ptr<Take> take(new Take(state, std::move(stream)));
  take->whisper_mode_ = settings.whisper_mode;
  take->whisper_mode_.enabled |= mode == tq_types::DictationMode::Whisper;
  take->status_ = {.active = true,
                   .mode = mode,
                   .whisper_mode = take->whisper_mode_.enabled,
                   .device_name = take->stream_->device_name(),
                   .mic_muted = state.bridge->is_mic_muted()};
  return take;
}

void Take::start_metering(MeterHandler on_meter) {
  meter_ = std::jthread([this, on_meter = std::move(on_meter)](const std::stop_token& stop) {
    while (tq_base::system_clock().sleep_for(kMeterInterval, stop)) on_meter(read_meter(), stream_->has_overflowed());
  });
}

DictationMeterEvent Take::read_meter() const {
  return {.waveform_levels = stream_->waveform_bars(kMeterBars),
          .rms = stream_->rms_level(),
          .elapsed_ms = state_.clock.elapsed_ms_since(started_),
          .silent_zero_trapped = stream_->is_silent_zero_trapped(),
          .mic_muted = state_.bridge->is_mic_muted(),
          .microphone_lost = stream_->has_stream_error()};
}

void Take::end() {
  meter_ = {};
  ending_ = {.samples = stream_->drain_mono_samples(),
             .sample_rate = stream_->sample_rate(),
             .stream_error = stream_->take_stream_error(),
             .was_silent = stream_->is_silent_take(),
             // Muting the microphone after speaking must not cost what was said.
             .was_muted = !stream_->has_had_signal() && state_.bridge->is_mic_muted()};
  stream_.reset();
}

CommandResult<Speech> Take::speech() const {
  const std::uint64_t duration_ms = ending_.samples.size() * 1000 / ending_.sample_rate;
  const bool too_short = duration_ms < kShortestTakeMs;
  // What was heard before a device failed is still the user's words.
  if (ending_.stream_error && (too_short || ending_.was_silent)) {
    return refuse(std::format("The microphone stopped working: {}", *ending_.stream_error));
  }
  if (too_short) return refuse("Recording too short (<150 ms) — hold or speak a little longer.");
  if (ending_.was_muted) return refuse("Microphone is muted — click Unmute Mic to record.");
  if (ending_.was_silent) return refuse(state_.bridge->phrases().dictation_silent_microphone);

  const tq_audio::dsp::WhisperDspProcessor quiet_speech{.whisper_mode = whisper_mode_};
  TQ_TRY(auto samples, whisper_mode_.enabled ? quiet_speech.process_to_16khz(ending_.samples, ending_.sample_rate)
                                             : tq_audio::dsp::resample_mono(ending_.samples, ending_.sample_rate,
                                                                            tq_types::kSpeechSampleRate));
  Speech speech{std::move(samples), duration_ms};
  if (ending_.stream_error) {
    speech.cut_short =
        "The microphone was lost during the dictation, and the rest of it with it: only what was said "
        "before then was heard.";
  }
  return speech;
}

}  // namespace tq_desktop
