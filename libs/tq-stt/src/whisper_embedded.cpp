#include <algorithm>
#include <cmath>
#include <format>
#include <span>
#include <string_view>

#include "speech_input.hpp"
#include "step_threads.hpp"
#include "stoppable_graphs.hpp"
#include "tq_audio/samples.hpp"
#include "tq_base/clock.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/whisper_models.hpp"
#include "whisper_library.hpp"
#include "whisper_window.hpp"

namespace tq_stt::local {
namespace {

using tq_types::fail;
using tq_types::SttAudioInput;
using tq_types::SttTranscriptionResult;
using tq_types::TqError;
using tq_types::TqResult;

bool holds_nul(const std::optional<std::string>& text) { return text && text->contains('\0'); }

std::vector<whisper_token> text_tokens(whisper_context& context, whisper_state& state) {
  std::vector<whisper_token> tokens;
  for (int segment = 0; segment < whisper_full_n_segments_from_state(&state); ++segment) {
    for (int index = 0; index < whisper_full_n_tokens_from_state(&state, segment); ++index) {
      const whisper_token token = whisper_full_get_token_id_from_state(&state, segment, index);
      if (token < whisper_token_eot(&context)) tokens.push_back(token);
    }
  }
  return tokens;
}

/// whisper.cpp detects the language before it fits the encoder to the call's window, so the detection would take the
/// window of the state's last call: the whole 30 s on a new state or after a long take, three times the cost, and a
/// language that depends on the take before. A call that stops just before the encoder leaves its window set.
void fit_language_detection(whisper_context& context, whisper_state& state, whisper_full_params parameters,
                            std::span<const float> samples) {
  parameters.language = "en";
  parameters.encoder_begin_callback = [](whisper_context*, whisper_state*, void*) { return false; };
  (void)whisper_full_with_state(&context, &state, parameters, samples.data(), static_cast<int>(samples.size()));
  // It says that it stopped, which is no failure of the call.
  (void)take_whisper_complaint();
}

TqResult<void> recognize(WhisperLease& lease, const SttAudioInput& input, std::stop_token stop) {
  whisper_context& context = lease.context();
  // Language detection fails on less than one frame, and one NaN would spread over the whole spectrogram.
  tq_audio::Samples samples(std::max<std::size_t>(input.samples.size(), WHISPER_HOP_LENGTH));
  std::ranges::transform(input.samples, samples.begin(), [](float x) { return std::isfinite(x) ? x : 0.0f; });

  whisper_full_params parameters = run_parameters(input, whisper_is_multilingual(&context) != 0);
  parameters.abort_callback = [](void* token) { return static_cast<std::stop_token*>(token)->stop_requested(); };
  parameters.abort_callback_user_data = &stop;
  // Also within the encoder, which takes most of the time and looks at the abort above only once it is done.
  const StoppableGraphs stoppable(stop);
  parameters.encoder_begin_callback = [](whisper_context*, whisper_state*, void* token) {
    return !static_cast<std::stop_token*>(token)->stop_requested();
  };
  parameters.encoder_begin_callback_user_data = &stop;
  // Timestamps only find where the next window starts. Without them, a take of one window gets no invented segment
  // after the speech, such as "[Music]".
  parameters.no_timestamps = fills_one_window_at_most(samples.size());
  // Non-speech tokens stay allowed: they include the marks of times, addresses and quotations. The notes on sounds
  // that they also make are dropped from the text afterwards.

  const auto run = [&](std::optional<int> window, WhisperThreads threads) -> TqResult<void> {
    const int frames = window.value_or(whisper_model_n_audio_ctx(&context));
    if (needs_a_new_state(lease.window(), frames)) TQ_CHECK(lease.renew_state());
    lease.ran_with(frames);
    whisper_state& state = lease.state();
    parameters.audio_ctx = window.value_or(0);
    const StepThreads steps(parameters, threads);
    if (std::string_view(parameters.language) == "auto") fit_language_detection(context, state, parameters, samples);
    const int status =
        whisper_full_with_state(&context, &state, parameters, samples.data(), static_cast<int>(samples.size()));
    if (stop.stop_requested()) return whisper_failure(kWhisperJobFailed, "it was cancelled");
    if (status != 0) return whisper_failure("whisper recognition failed", take_whisper_complaint());
    return {};
  };
  // The encoder's cost grows with its window, which is 30 s unless it is fitted to the take.
  const WhisperThreads threads = whisper_threads();
  const auto window = fitted_window(samples.size(), whisper_model_n_audio_state(&context),
                                    whisper_is_multilingual(&context) != 0, input.goes_on);
  TQ_CHECK(run(window, threads));
  if (window && ran_away(text_tokens(context, lease.state()), samples)) return run(std::nullopt, whisper_threads());
  return {};
}

std::string text_of(whisper_state& state) {
  std::string text;
  for (int index = 0; index < whisper_full_n_segments_from_state(&state); ++index) {
    if (const char* segment = whisper_full_get_segment_text_from_state(&state, index)) text += segment;
  }
  // Decoded as a whole, since a character can be split between two segments.
  return std::string(tq_base::trim(tq_base::to_utf8_lossy(text)));
}

TqResult<WhisperLease> lease_model(const std::shared_ptr<WhisperModelKeeper>& models, const std::filesystem::path& path,
                                   bool use_gpu) {
  return models ? models->lease(path, use_gpu) : WhisperModelKeeper::lease_once(path, use_gpu);
}

}  // namespace

TqResult<SttTranscriptionResult> EmbeddedWhisperProvider::transcribe(const SttAudioInput& input,
                                                                     std::stop_token stop) const try {
  TQ_CHECK(ensure_has_samples(input));
  if (!tq_base::is_valid_utf8(model_path_.native())) {
    return fail(TqError::ProviderConfig, "whisper model path is not valid UTF-8");
  }
  if (holds_nul(input.language) || holds_nul(input.prompt)) {
    return whisper_failure(kWhisperJobFailed, "the language or the prompt holds a NUL character");
  }

  const auto start = tq_base::system_clock().instant();
  TQ_TRY(WhisperLease lease, lease_model(models_, model_path_, use_gpu_));
  TQ_CHECK(recognize(lease, input, stop));
  return SttTranscriptionResult{.text = text_of(lease.state()),
                                .detected_language = input.language,
                                .latency_ms = tq_base::system_clock().elapsed_ms_since(start)};
} catch (const std::exception& error) {
  return whisper_failure(kWhisperJobFailed, error.what());
}

}  // namespace tq_stt::local
