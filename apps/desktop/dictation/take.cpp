#include "dictation/take.hpp"

#include <cmath>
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
/// Each look at the take delays the start of its transcription by up to this much.
constexpr auto kPauseWatchInterval = 20ms;
/// Each read of the ring may cost the device a block, so the recogniser is fed no more often than this.
constexpr auto kLiveFeedInterval = 100ms;
/// Whisper base needs longer than people wait between the last word and the release, so its transcription starts at
/// the first stretch of quiet that could end the take, even the gap before a consonant: when speech resumes, it starts
/// again at the next one, and only CPU time is lost.
constexpr std::uint64_t kPauseMs = 80;
/// A glance at more than this is left to the full copy.
constexpr std::uint64_t kGlanceMs = 1000;
constexpr std::uint64_t kQuietBlockMs = 20;
/// -46 dBFS: no word ends so softly, and a quiet room stays below it.
constexpr float kQuietRms = 0.005f;

std::size_t samples_in(std::uint64_t ms, std::uint32_t sample_rate) { return sample_rate * ms / 1000; }

/// A click or a breath sounds for less; no word does.
constexpr std::uint64_t kShortestWordMs = 80;

/// How many of its blocks are at the level of speech, up to `enough`.
std::size_t loud_blocks(std::span<const float> samples, std::uint32_t sample_rate, std::size_t enough) {
  const std::size_t block = std::max<std::size_t>(samples_in(kQuietBlockMs, sample_rate), 1);
  std::size_t loud = 0;
  for (std::size_t start = 0; start < samples.size() && loud < enough; start += block) {
    const auto part = samples.subspan(start, std::min(block, samples.size() - start));
    double squares = 0;
    for (const double sample : part) squares += sample * sample;
    if (std::sqrt(squares / static_cast<double>(part.size())) >= kQuietRms) ++loud;
  }
  return loud;
}

/// Every block of it is below the level of speech.
bool is_quiet(std::span<const float> samples, std::uint32_t sample_rate) {
  return loud_blocks(samples, sample_rate, 1) == 0;
}

/// Sounds long enough for a word: a pause after a click is not worth a new transcription, nor a click after one.
bool holds_a_word(std::span<const float> samples, std::uint32_t sample_rate) {
  constexpr std::size_t kEnough = kShortestWordMs / kQuietBlockMs;
  return loud_blocks(samples, sample_rate, kEnough) == kEnough;
}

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

void Take::transcribe_at_pauses(Speculation::Transcribe transcribe, Speculation::GivingWay giving_way) {
  if (whisper_mode_.enabled) return;
  speculation_ = std::make_unique<Speculation>(std::move(transcribe), std::move(giving_way));
  pause_watch_ = std::jthread([this](const std::stop_token& stop) { watch_for_pauses(stop); });
}

void Take::watch_for_pauses(const std::stop_token& stop) {
  const std::uint32_t rate = stream_->sample_rate();
  const std::size_t pause = samples_in(kPauseMs, rate);
  std::size_t seen = 0;
  std::size_t transcribed_up_to = 0;
  bool has_sounded = false;
  while (tq_base::system_clock().sleep_for(kPauseWatchInterval, stop) && !stream_->has_overflowed()) {
    // Glances are cheap; a full copy holds the ring, and costs the device a block if it comes meanwhile.
    const std::size_t held = stream_->held_samples();
    const std::size_t fresh = held - std::exchange(seen, held);
    has_sounded |= fresh > samples_in(kGlanceMs, rate) || !is_quiet(stream_->latest_mono_samples(fresh), rate);
    if (!has_sounded || held < transcribed_up_to + pause || !is_quiet(stream_->latest_mono_samples(pause), rate)) {
      continue;
    }

    const tq_audio::Samples so_far = stream_->copy_mono_samples();
    if (so_far.size() < transcribed_up_to + pause) continue;
    const std::span<const float> all(so_far);
    const std::size_t pause_start = so_far.size() - pause;
    if (!is_quiet(all.subspan(pause_start), rate)) continue;
    has_sounded = false;
    if (!holds_a_word(all.subspan(transcribed_up_to, pause_start - transcribed_up_to), rate)) continue;

    auto samples = to_speech_rate(so_far, rate);
    if (!samples) continue;
    transcribed_up_to = so_far.size();
    speculation_->heard_pause({std::move(*samples), so_far.size() * 1000 / rate}, so_far.size());
  }
}

void Take::transcribe_live(std::string_view locale) {
  if (whisper_mode_.enabled) return;
  live_ = state_.bridge->start_live_transcription(locale, stream_->device_name(), stream_->sample_rate());
  if (live_) live_feed_ = std::jthread([this](const std::stop_token& stop) { feed_live(stop); });
}

void Take::feed_live(const std::stop_token& stop) {
  while (tq_base::system_clock().sleep_for(kLiveFeedInterval, stop) && !stream_->has_overflowed()) {
    const tq_audio::Samples fresh = stream_->mono_samples_since(fed_live_);
    fed_live_ += fresh.size();
    live_->append(fresh);
  }
}

void Take::end() {
  pause_watch_ = {};
  live_feed_ = {};
  meter_ = {};
  // Before the drain, so that a block that came while a reader held the ring is in it.
  stream_->stop();
  ending_ = {.samples = stream_->drain_mono_samples(),
             .sample_rate = stream_->sample_rate(),
             .stream_error = stream_->take_stream_error(),
             .was_silent = stream_->is_silent_take(),
             // Muting the microphone after speaking must not cost what was said.
             .was_muted = !stream_->has_had_signal() && state_.bridge->is_mic_muted(),
             .has_overflowed = stream_->has_overflowed(),
             .first_block_at = stream_->first_block_at()};
  stream_.reset();
  // A take that outlasted the ring was not all heard.
  if (live_ && (ending_.has_overflowed || fed_live_ > ending_.samples.size())) live_.reset();
  if (live_) live_->append(std::span(ending_.samples).subspan(fed_live_));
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

  TQ_TRY(auto samples, to_speech_rate(ending_.samples, ending_.sample_rate));
  Speech speech{std::move(samples), duration_ms};
  if (ending_.stream_error) {
    speech.cut_short =
        "The microphone was lost during the dictation, and the rest of it with it: only what was said "
        "before then was heard.";
  }
  return speech;
}

std::optional<Speculation::Heard> Take::heard_before_release() const {
  if (!speculation_) return std::nullopt;
  // What the ring lost, or a device that failed, leaves the samples out of step with what was heard.
  if (ending_.stream_error || ending_.has_overflowed) {
    speculation_->cancel();
    return std::nullopt;
  }
  return speculation_->finish([this](std::size_t end) {
    return end <= ending_.samples.size() && !holds_a_word(std::span(ending_.samples).subspan(end), ending_.sample_rate);
  });
}

std::unique_ptr<Speculation> Take::leave_transcriptions_at_pauses() {
  if (speculation_) speculation_->cancel();
  return std::move(speculation_);
}

std::optional<tq_types::TqResult<std::string>> Take::live_transcript() const {
  if (!live_) return std::nullopt;
  return live_->finish();
}

tq_audio::AudioResult<tq_audio::Samples> Take::to_speech_rate(std::span<const float> samples,
                                                              std::uint32_t sample_rate) const {
  const tq_audio::dsp::WhisperDspProcessor quiet_speech{.whisper_mode = whisper_mode_};
  return whisper_mode_.enabled ? quiet_speech.process_to_16khz(samples, sample_rate)
                               : tq_audio::dsp::resample_mono(samples, sample_rate, tq_types::kSpeechSampleRate);
}

}  // namespace tq_desktop
