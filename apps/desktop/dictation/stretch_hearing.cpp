#include "dictation/stretch_hearing.hpp"

#include <format>

#include "tq_audio/voice.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/sound_tags.hpp"

namespace tq_desktop {
namespace {

/// Whisper keeps at most half its text context, 224 tokens, of a prompt: about this many characters of English.
constexpr std::size_t kPromptChars = 600;
/// What a long vocabulary leaves of the text before, enough for the sentence that goes on.
constexpr std::size_t kLeastSaidBeforeChars = 150;

/// Its last `chars` bytes or fewer, from a word's start, which is also a character's.
std::string_view last_words(std::string_view text, std::size_t chars) {
  if (text.size() <= chars) return text;
  text.remove_prefix(text.size() - chars);
  const auto space = text.find(' ');
  return space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
}

struct StretchHearing {
  ResolvedSttBackend backend;
  std::shared_ptr<tq_stt::local::WhisperModelKeeper> models;
  std::shared_ptr<tq_os_bridge::DesktopOsBridge> bridge;
  std::optional<std::string> vocabulary;
  std::optional<std::string> language;
  std::stop_source quitting;

  CommandResult<TakeStream::Transcript> operator()(const TakeStream::Stretch& stretch,
                                                   const std::stop_token& dropped) const {
    const TakeStream::Transcript nothing{backend.engine_id, {.detected_language = language}};
    // Engines write words or notes on sounds for room noise.
    if (!tq_audio::holds_voice(stretch.speech)) return nothing;
    std::stop_source stop;
    const std::stop_callback when_dropped(dropped, [&] { stop.request_stop(); });
    const std::stop_callback when_quitting(quitting.get_token(), [&] { stop.request_stop(); });
    auto heard = hear(stretch, stop.get_token());
    // The platform's recogniser reports as a failure what the others report as an empty text.
    if (!heard && heard.error().message.ends_with("no speech detected")) return nothing;
    TQ_TRY(auto transcript, std::move(heard));
    transcript.text = tq_stt::without_sound_tags(transcript.text);
    return TakeStream::Transcript{backend.engine_id, std::move(transcript)};
  }

  TqResult<tq_types::SttTranscriptionResult> hear(const TakeStream::Stretch& stretch,
                                                  const std::stop_token& stop) const {
    if (const auto* whisper = backend.as<ResolvedSttBackend::EmbeddedWhisper>()) {
      const tq_types::SttAudioInput input{.samples = stretch.speech,
                                          .language = language,
                                          .prompt = whisper_prompt(vocabulary, stretch.said_before),
                                          .goes_on = stretch.goes_on};
      return tq_stt::local::EmbeddedWhisperProvider(backend.engine_id, whisper->model_path, kWhisperUsesGpu, models)
          .transcribe(input, stop);
    }
    TQ_TRY(auto text,
           bridge->transcribe_pcm16k(stretch.speech, recognizer_locale(language), /*require_on_device=*/true));
    return tq_types::SttTranscriptionResult{.text = std::move(text), .detected_language = language};
  }
};

}  // namespace

std::optional<std::string> whisper_prompt(const std::optional<std::string>& vocabulary, std::string_view said_before) {
  said_before = tq_base::trim(said_before);
  if (said_before.empty()) return vocabulary;
  if (!vocabulary) return std::string(last_words(said_before, kPromptChars));
  const std::size_t room = kPromptChars > vocabulary->size() + 1 ? kPromptChars - vocabulary->size() - 1 : 0;
  return std::format("{} {}", *vocabulary, last_words(said_before, std::max(room, kLeastSaidBeforeChars)));
}

std::optional<TakeStream::Transcribe> stretch_hearing(const AppState& state, const ResolvedSttBackend& backend) {
  if (!backend.as<ResolvedSttBackend::EmbeddedWhisper>() && !backend.as<ResolvedSttBackend::PlatformRecognizer>())
    return std::nullopt;
  return StretchHearing{.backend = backend,
                        .models = state.whisper_models,
                        .bridge = state.bridge,
                        .vocabulary = load_vocabulary_prompt(state),
                        .language = language_hint(state.language_config.copy()),
                        .quitting = state.quitting};
}

}  // namespace tq_desktop
