#include <algorithm>
#include <cmath>
#include <format>

#include "speech_input.hpp"
#include "tq_audio/samples.hpp"
#include "tq_base/clock.hpp"
#include "tq_base/owned.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/local.hpp"
#include "whisper_library.hpp"
#include "whisper_model_file.hpp"

namespace tq_stt::local {
namespace {

using tq_types::fail;
using tq_types::SttAudioInput;
using tq_types::SttTranscriptionResult;
using tq_types::TqError;
using tq_types::TqResult;

using Context = tq_base::Owned<whisper_context, whisper_free>;
using State = tq_base::Owned<whisper_state, whisper_free_state>;

constexpr std::string_view kLoadFailed = "failed to load whisper model";
constexpr std::string_view kJobFailed = "whisper recognition job failed";

std::unexpected<TqError> failure(std::string_view phrase, std::string_view reason) {
  return fail(TqError::Transcription, std::format("{}: {}", phrase, reason.empty() ? "no reason was given" : reason));
}

bool holds_nul(const std::optional<std::string>& text) { return text && text->contains('\0'); }

TqResult<Context> load_model(const std::string& path, bool use_gpu) {
  if (path.contains('\0')) return failure(kLoadFailed, "the path holds a NUL character");
  if (const auto checked = check_whisper_model_file(path); !checked) return failure(kLoadFailed, checked.error());
  Context context(whisper_init_from_file_with_params_no_state(path.c_str(), context_parameters(use_gpu)));
  if (!context) return failure(kLoadFailed, take_whisper_complaint());
  return context;
}

TqResult<void> recognize(whisper_context& context, whisper_state& state, const SttAudioInput& input,
                         std::stop_token stop) {
  // Language detection fails on less than one frame, and one NaN would spread over the whole spectrogram.
  tq_audio::Samples samples(std::max<std::size_t>(input.samples.size(), WHISPER_HOP_LENGTH));
  std::ranges::transform(input.samples, samples.begin(), [](float x) { return std::isfinite(x) ? x : 0.0f; });

  whisper_full_params parameters = run_parameters(input, whisper_is_multilingual(&context) != 0);
  parameters.abort_callback = [](void* token) { return static_cast<std::stop_token*>(token)->stop_requested(); };
  parameters.abort_callback_user_data = &stop;

  const int status =
      whisper_full_with_state(&context, &state, parameters, samples.data(), static_cast<int>(samples.size()));
  if (stop.stop_requested()) return failure(kJobFailed, "it was cancelled");
  if (status != 0) return failure("whisper recognition failed", take_whisper_complaint());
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

}  // namespace

TqResult<SttTranscriptionResult> EmbeddedWhisperProvider::transcribe(const SttAudioInput& input,
                                                                     std::stop_token stop) const try {
  TQ_CHECK(ensure_has_samples(input));
  if (!tq_base::is_valid_utf8(model_path_.native())) {
    return fail(TqError::ProviderConfig, "whisper model path is not valid UTF-8");
  }
  if (holds_nul(input.language) || holds_nul(input.prompt)) {
    return failure(kJobFailed, "the language or the prompt holds a NUL character");
  }
  prepare_whisper_library();

  const auto start = tq_base::system_clock().instant();
  TQ_TRY(const Context context, load_model(model_path_, use_gpu_));
  const State state(whisper_init_state(context.get()));
  if (!state) return failure("failed to create whisper state", take_whisper_complaint());
  TQ_CHECK(recognize(*context, *state, input, std::move(stop)));
  return SttTranscriptionResult{.text = text_of(*state),
                                .detected_language = input.language,
                                .latency_ms = tq_base::system_clock().elapsed_ms_since(start)};
} catch (const std::exception& error) {
  return failure(kJobFailed, error.what());
}

}  // namespace tq_stt::local
