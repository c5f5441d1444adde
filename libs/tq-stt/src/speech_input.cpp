#include "speech_input.hpp"

#include "tq_audio/codec.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_stt {

using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

TqResult<void> ensure_has_samples(const tq_types::SttAudioInput& input) {
  if (input.samples.empty()) return fail(TqError::Transcription, "cannot transcribe empty audio buffer");
  return {};
}

TqResult<std::string> encode_wav(const tq_types::SttAudioInput& input) {
  auto wav = tq_audio::codec::encode_wav_16khz_mono_i16(input.samples);
  if (!wav) return fail(TqError::Transcription, "failed to encode WAV: " + wav.error().to_string());
  return std::move(*wav);
}

bool is_auto(std::string_view language) { return tq_base::ascii::equals_ignoring_case(language, "auto"); }

std::optional<std::string> named_language(const std::optional<std::string>& language) {
  auto trimmed = trimmed_text(language);
  if (trimmed && is_auto(*trimmed)) return std::nullopt;
  return trimmed;
}

std::optional<std::string> trimmed_text(const std::optional<std::string>& text) {
  if (!text || tq_base::is_blank(*text)) return std::nullopt;
  return std::string(tq_base::trim(*text));
}

}  // namespace tq_stt
