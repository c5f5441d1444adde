#include "dictation/take.hpp"

#include <format>

#include "dictation/loudness.hpp"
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
/// again at the next one, and only CPU time is lost. The stream settles text only where two runs agree, so such a
/// pause never becomes a seam.
constexpr std::uint64_t kPauseMs = 80;
/// Speech is handed on at pauses, or once this much went without one, so that the piece resampled at a pause, which
/// delays its run, stays short.
constexpr std::uint64_t kLongestUnheardMs = 10'000;

std::size_t samples_in(std::uint64_t ms, std::uint32_t sample_rate) { return sample_rate * ms / 1000; }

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
                   .device_name = take->capture_->device_name(),
                   .mic_muted = state.bridge->is_mic_muted()};
  return take;
}

void Take::start_metering(MeterHandler on_meter) {
  meter_ = std::jthread([this, on_meter = std::move(on_meter)](const std::stop_token& stop) {
    // A take heard as a stream keeps its start however long it is.
    while (tq_base::system_clock().sleep_for(kMeterInterval, stop))
      on_meter(read_meter(), capture_->has_overflowed() && !stream_);
  });
}

DictationMeterEvent Take::read_meter() const {
  return {.waveform_levels = capture_->waveform_bars(kMeterBars),
          .rms = capture_->rms_level(),
          .elapsed_ms = state_.clock.elapsed_ms_since(started_),
          .silent_zero_trapped = capture_->is_silent_zero_trapped(),
          .mic_muted = state_.bridge->is_mic_muted(),
          .microphone_lost = capture_->has_stream_error()};
}

void Take::transcribe_at_pauses(TakeStream::Transcribe transcribe, TakeStream::GivingWay giving_way) {
  if (whisper_mode_.enabled) return;
  // Where the capture's rate can't be resampled, the take is heard whole at the release.
  auto resampler = tq_audio::StreamResampler::create(capture_->sample_rate(), tq_types::kSpeechSampleRate);
  if (!resampler) return;
  to_speech_rate_.emplace(std::move(*resampler));
  stream_ = std::make_unique<TakeStream>(std::move(transcribe), std::move(giving_way));
  pause_watch_ = std::jthread([this](const std::stop_token& stop) { watch_for_pauses(stop); });
}

void Take::watch_for_pauses(const std::stop_token& stop) {
  const std::uint32_t rate = capture_->sample_rate();
  const std::size_t pause = samples_in(kPauseMs, rate);
  // Since the last pause; and whether a word came since the last pause that was heard.
  bool has_sounded = false, has_word = false;
  while (tq_base::system_clock().sleep_for(kPauseWatchInterval, stop)) {
    const std::size_t before = unheard_.size();
    read_on();
    const std::span<const float> unheard(unheard_);
    has_sounded |= !is_quiet(unheard.subspan(before), rate);
    const bool ends_in_pause = has_sounded && unheard.size() >= pause && is_quiet(unheard.last(pause), rate);
    if (!ends_in_pause) {
      if (unheard.size() < samples_in(kLongestUnheardMs, rate)) continue;
      has_word |= holds_a_word(unheard, rate);
      hand_over();
      continue;
    }
    has_sounded = false;
    has_word |= holds_a_word(unheard.first(unheard.size() - pause), rate);
    hand_over();
    if (std::exchange(has_word, false)) stream_->heard_pause();
  }
}

void Take::read_on() {
  auto recorded = capture_->mono_samples_since(read_);
  read_ += recorded.lost + recorded.samples.size();
  if (recorded.lost > 0) stream_->lost(recorded.lost * tq_types::kSpeechSampleRate / capture_->sample_rate());
  unheard_.append_range(recorded.samples);
}

void Take::hand_over(bool is_the_end) {
  const std::size_t given = to_speech_rate_->given();
  auto speech = is_the_end ? to_speech_rate_->finish(unheard_) : to_speech_rate_->push(unheard_);
  if (speech) {
    stream_->append(*speech);
  } else {
    stream_->lost(to_speech_rate_->given() - given);
  }
  unheard_.clear();
}

void Take::transcribe_live(std::string_view locale) {
  if (whisper_mode_.enabled) return;
  live_ = state_.bridge->start_live_transcription(locale, capture_->device_name(), capture_->sample_rate());
  if (live_) live_feed_ = std::jthread([this](const std::stop_token& stop) { feed_live(stop); });
}

void Take::feed_live(const std::stop_token& stop) {
  while (tq_base::system_clock().sleep_for(kLiveFeedInterval, stop) && !capture_->has_overflowed()) {
    const auto fresh = capture_->mono_samples_since(fed_live_);
    fed_live_ += fresh.samples.size();
    live_->append(fresh.samples);
  }
}

void Take::end() {
  pause_watch_ = {};
  live_feed_ = {};
  meter_ = {};
  // Before the reads, so that a block that came while a reader held the ring is in them.
  capture_->stop();
  if (stream_) {
    read_on();
    hand_over(/*is_the_end=*/true);
  }
  // A take that outlasted the ring was not all heard.
  if (live_ && capture_->has_overflowed()) live_.reset();
  if (live_) live_->append(capture_->mono_samples_since(fed_live_).samples);
  auto all = capture_->mono_samples_since(0);
  const std::size_t recorded = all.lost + all.samples.size();
  ending_ = {.samples = std::move(all.samples),
             .recorded = recorded,
             .sample_rate = capture_->sample_rate(),
             .stream_error = capture_->take_stream_error(),
             .was_silent = capture_->is_silent_take(),
             // Muting the microphone after speaking must not cost what was said.
             .was_muted = !capture_->has_had_signal() && state_.bridge->is_mic_muted(),
             .has_overflowed = capture_->has_overflowed(),
             .first_block_at = capture_->first_block_at()};
  capture_.reset();
}

CommandResult<std::uint64_t> Take::duration_ms() const {
  const std::uint64_t duration_ms = ending_.recorded * 1000 / ending_.sample_rate;
  const bool too_short = duration_ms < kShortestTakeMs;
  // What was heard before a device failed is still the user's words.
  if (ending_.stream_error && (too_short || ending_.was_silent)) {
    return refuse(std::format("The microphone stopped working: {}", *ending_.stream_error));
  }
  if (too_short) return refuse("Recording too short (<150 ms) — hold or speak a little longer.");
  if (ending_.was_muted) return refuse("Microphone is muted — click Unmute Mic to record.");
  if (ending_.was_silent) return refuse(state_.bridge->phrases().dictation_silent_microphone);
  return duration_ms;
}

std::optional<std::string> Take::cut_short() const {
  if (!ending_.stream_error) return std::nullopt;
  return "The microphone was lost during the dictation, and the rest of it with it: only what was said before then "
         "was heard.";
}

CommandResult<Speech> Take::speech() const {
  TQ_TRY(const std::uint64_t duration_ms, this->duration_ms());
  TQ_TRY(auto samples, to_speech_rate(ending_.samples, ending_.sample_rate));
  return Speech{std::move(samples), duration_ms, cut_short()};
}

std::unique_ptr<TakeStream> Take::leave_transcriptions_at_pauses() {
  if (stream_) stream_->cancel();
  return std::move(stream_);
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
