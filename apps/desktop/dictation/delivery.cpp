#include "dictation/delivery.hpp"

#include <format>
#include <future>

#include "dictation/joining.hpp"
#include "state/llm_clients.hpp"
#include "state/transcription.hpp"
#include "tq_audio/voice.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/pii.hpp"
#include "tq_stt/sound_tags.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_desktop {
namespace {

constexpr std::string_view kNoSpeech = "No speech detected in recording.";
/// Enough to tell the end of a word or of a sentence.
constexpr std::size_t kCaretContextChars = 8;
/// Whisper keeps at most half its text context, 224 tokens, of a prompt: about this many characters of English.
constexpr std::size_t kPromptCharsBefore = 600;

/// What the recogniser heard while the take went on, unless it could not hear it so.
std::optional<TqResult<tq_types::SttTranscriptionResult>> live_transcript(const Take& take,
                                                                          const tq_types::SttAudioInput& input) {
  auto text = take.live_transcript();
  if (!text) return std::nullopt;
  if (!*text && !text->error().message.ends_with("no speech detected")) {
    tq_base::log::warn("tq_desktop::dictation", "live recognition failed, so the whole take is transcribed",
                       {{"error", text->error().to_string()}});
    return std::nullopt;
  }
  return std::move(*text).transform([&](std::string heard) {
    return tq_types::SttTranscriptionResult{.text = std::move(heard), .detected_language = input.language};
  });
}

/// The vocabulary first: what was said before is the nearer context, and the end of a long prompt is what is kept.
std::optional<std::string> prompt_for(const AppState& state, std::string_view said_before) {
  auto vocabulary = load_vocabulary_prompt(state);
  if (said_before.empty()) return vocabulary;
  if (said_before.size() > kPromptCharsBefore) {
    said_before.remove_prefix(said_before.size() - kPromptCharsBefore);
    // From a word's start, which is also a character's.
    if (const auto space = said_before.find(' '); space != std::string_view::npos) said_before.remove_prefix(space + 1);
  }
  return vocabulary ? std::format("{} {}", *vocabulary, said_before) : std::string(said_before);
}

/// `said_before` is the text of the take before `speech`, if it is its tail.
CommandResult<tq_types::SttTranscriptionResult> transcribe(AppState& state, const ResolvedSttBackend& backend,
                                                           const Speech& speech, const std::stop_token& stop,
                                                           const Take* live = nullptr,
                                                           std::string_view said_before = {}) {
  // Engines write words or notes on sounds for room noise, which would be inserted and kept as a dictation.
  if (!tq_audio::holds_voice(speech.samples)) return refuse(kNoSpeech);
  tq_types::SttAudioInput input{.samples = speech.samples, .language = language_hint(state.language_config.copy())};
  if (!backend.as<ResolvedSttBackend::PlatformRecognizer>()) {
    input.prompt = prompt_for(state, said_before);
    input.continues_prompt = !said_before.empty();
  }

  auto heard_live =
      live && backend.as<ResolvedSttBackend::PlatformRecognizer>() ? live_transcript(*live, input) : std::nullopt;
  auto transcript = heard_live ? std::move(*heard_live) : transcribe_captured_audio(state, backend, input, stop);
  if (transcript) {
    transcript->text = tq_stt::without_sound_tags(transcript->text);
    if (transcript->text.empty()) return refuse(kNoSpeech);
    return std::move(*transcript);
  }
  const TqError& error = transcript.error();
  // The platform's recogniser reports as a failure what the others report as an empty text.
  if (error.message.ends_with("no speech detected")) return refuse(kNoSpeech);
  if (error.kind == TqError::AirGappedViolation) {
    return refuse(std::format(
        "Hollin Mode is on, so the recording was not sent to {}. Choose a local speech model in Models & Providers.",
        backend.label));
  }
  return std::unexpected(backend.as<ResolvedSttBackend::Cloud>() ? explain_cloud_stt_failure(backend.label, error)
                                                                 : error);
}

/// Asks for no text where the guard would block it, or where the application can't be told.
FocusedTarget read_focused_target(const AppState& state) {
  tq_os_bridge::DesktopOsBridge& bridge = *state.bridge;
  const auto application = bridge.inspect_security_context();
  if (!application) {
    tq_base::log::warn("tq_desktop::dictation", "focused application unknown",
                       {{"error", application.error().to_string()}});
    return {.application = {.bundle_id = "unknown", .app_name = "Unknown"}};
  }
  if (tq_types::evaluate_context_guard(*application, state.privacy_policy.copy().custom_blocked_bundles)
          .is_hard_blocked()) {
    return {*application};
  }
  return {*application, bridge.read_focused_context(tq_types::kMaxContextChars).value_or(std::nullopt),
          bridge.read_selected_text().value_or(std::nullopt),
          bridge.read_text_before_caret(kCaretContextChars).value_or(std::nullopt)};
}

/// The cause as a sentence, and then where the words are.
std::string rescue_to_clipboard(AppState& state, std::string_view words, std::string cause) {
  if (!cause.ends_with('.')) cause += '.';
  const bool copied = state.bridge->copy_to_clipboard(words);
  return cause +
         (copied ? " Your words are on the clipboard." : " Your words could not be copied to the clipboard either.");
}

// Where the user pastes next, their own clipboard (often the password copied for that prompt) belongs, and our words
// would go in as a wrong password: so they are not left on the clipboard.
constexpr std::string_view kPromptTookTheFocus =
    "A password field or prompt took the focus just before the paste, so nothing was typed, and the clipboard was left "
    "as it was.";

std::string explain_failed_insertion(const AppState& state, const TqError& error) {
  if (error.kind == TqError::ContextBlocked && error.message == tq_types::kFocusTakenBeforeThePaste)
    return std::string(kPromptTookTheFocus);
  if (error.kind == TqError::ContextBlocked) return "Quelvo does not type into password fields or password managers.";
  const auto& caveat = state.bridge->phrases().insertion_caveat;
  return std::format("The text could not be inserted: {}", caveat.value_or(error.message));
}

/// A command's answer takes the place of the whole selection, of which the model sees only the start, and that
/// scrubbed.
bool would_lose_selected_text(const AppState& state, const DictationJob& job) {
  const auto& selection = job.target.selected_text;
  if (job.mode != tq_types::DictationMode::Command || !selection) return false;
  const tq_security::ScrubOptions scrubbing{.scrub_emails = state.privacy_policy.copy().scrub_emails_in_context};
  return tq_base::split_graphemes(*selection).size() >= tq_types::kMaxContextChars ||
         tq_security::scrub_text(*selection, scrubbing).text != *selection;
}

/// The error is the cause, for the user.
Result<tq_types::Insertion, std::string> paste(AppState& state, const DictationJob& job, std::string_view text) {
  if (would_lose_selected_text(state, job)) {
    return std::unexpected(
        "The selection was not replaced: it is too long or holds private data, so the model saw only part of it.");
  }
  return state.bridge->paste_text(text).transform_error(
      [&](const TqError& error) { return explain_failed_insertion(state, error); });
}

void insert(AppState& state, const DictationJob& job, StopLiveDictationResult& result) {
  const tq_types::DictationRecord& record = result.dictation.record;
  if (record.final_text.empty()) return;
  // What replaces a selection takes its place as it stands.
  const std::string text = job.target.selected_text && !job.target.selected_text->empty()
                               ? record.final_text
                               : joined_to(record.final_text, record.raw_transcript, job.target.text_before_caret);
  auto pasted = paste(state, job, text).and_then([](tq_types::Insertion insertion) -> Result<void, std::string> {
    if (insertion == tq_types::Insertion::Confirmed) return {};
    return std::unexpected(
        "The application did not confirm that it took the text, so it may appear late or not at all");
  });
  result.pasted = pasted.has_value();
  if (!pasted) {
    const bool withheld = pasted.error() == kPromptTookTheFocus;
    result.paste_error =
        CommandError(withheld ? pasted.error() : rescue_to_clipboard(state, text, pasted.error())).message();
  }
}

std::int64_t monotonic_microseconds(tq_base::Instant instant) {
  return std::chrono::duration_cast<std::chrono::microseconds>(instant.time_since_epoch()).count();
}

bool runs_on_this_machine(const ResolvedSttBackend& backend) {
  return backend.as<ResolvedSttBackend::EmbeddedWhisper>() || backend.as<ResolvedSttBackend::PlatformRecognizer>();
}

/// The words, and why their end is missing when it is.
struct Transcribed {
  tq_types::SttTranscriptionResult transcript;
  std::optional<std::string> cut_short;
};

constexpr std::string_view kQuitBeforeItsEnd =
    "Quelvo quit before the end of the take was transcribed, so its last words are missing.";
constexpr std::string_view kQuitBeforeAnyWord = "Quelvo quit before the take was transcribed, so its words are lost.";

/// A transcription that quitting gave up on leaves what the take's pauses had heard, `had`, and says what is missing.
CommandResult<Transcribed> kept_at_quit(const AppState& state, CommandError failure, std::string had,
                                        std::optional<std::string> language) {
  if (!state.quitting.get_token().stop_requested()) return std::unexpected(std::move(failure));
  tq_base::log::warn("tq_desktop::dictation", had.empty() ? kQuitBeforeAnyWord : kQuitBeforeItsEnd,
                     {{"error", failure.message()}});
  if (had.empty()) return refuse(kQuitBeforeAnyWord);
  return Transcribed{{.text = std::move(had), .detected_language = std::move(language)},
                     std::string(kQuitBeforeItsEnd)};
}

/// Only what was not heard while the take went on: its tail, with the text before it as the prompt.
CommandResult<Transcribed> transcribe_rest(AppState& state, const ResolvedSttBackend& backend, const Speech& speech,
                                           const Take& take) {
  auto heard = take.heard_before_release();
  if (!heard || heard->engine_id != backend.engine_id || heard->samples > speech.samples.size()) {
    auto whole = transcribe(state, backend, speech, state.quitting.get_token(), &take);
    if (!whole) return kept_at_quit(state, std::move(whole.error()), {}, {});
    return Transcribed{std::move(*whole)};
  }
  tq_types::SttTranscriptionResult start{.text = std::move(heard->text), .detected_language = heard->language};
  if (heard->is_whole || heard->samples == speech.samples.size()) return Transcribed{std::move(start)};

  const Speech tail{
      tq_audio::Samples(speech.samples.begin() + static_cast<std::ptrdiff_t>(heard->samples), speech.samples.end()),
      (speech.samples.size() - heard->samples) * 1000 / tq_types::kSpeechSampleRate};
  auto rest = transcribe(state, backend, tail, state.quitting.get_token(), nullptr, start.text);
  // A tail without speech is no failure of a take that had some.
  if (!rest && rest.error().message() == kNoSpeech && !start.text.empty()) return Transcribed{std::move(start)};
  if (!rest) return kept_at_quit(state, std::move(rest.error()), std::move(heard->text_to_last_pause), heard->language);
  start.text = start.text.empty() ? std::move(rest->text) : std::format("{} {}", start.text, rest->text);
  return Transcribed{std::move(start)};
}

}  // namespace

void transcribe_take_at_pauses(AppState& state, Take& take, const ResolvedSttBackend& backend,
                               Speculation::GivingWay giving_way) {
  if (backend.as<ResolvedSttBackend::PlatformRecognizer>()) {
    take.transcribe_live(recognizer_locale(language_hint(state.language_config.copy())));
  }
  // The recogniser that hears the take meanwhile needs no second guess at a pause.
  if (!runs_on_this_machine(backend) || take.is_transcribed_live()) return;
  take.transcribe_at_pauses(
      [&state](const Speech& speech, std::string_view said_before,
               const std::stop_token& dropped) -> CommandResult<Speculation::Transcript> {
        const ResolvedSttBackend backend = resolve_stt_backend(state);
        if (!runs_on_this_machine(backend)) return refuse("The engine changed during the take.");
        std::stop_source stop;
        const std::stop_callback when_dropped(dropped, [&] { stop.request_stop(); });
        const std::stop_callback when_quitting(state.quitting.get_token(), [&] { stop.request_stop(); });
        TQ_TRY(auto transcript, transcribe(state, backend, speech, stop.get_token(), nullptr, said_before));
        return Speculation::Transcript{backend.engine_id, std::move(transcript)};
      },
      std::move(giving_way));
}

CommandResult<void> ensure_mode_has_a_model(const AppState& state, tq_types::DictationMode mode) {
  const StateLlmClient deep(state, state.provider_selection.copy().deep_llm_provider_id);
  if (mode != tq_types::DictationMode::Command || !deep.is_built_in()) return {};
  return refuse(
      "Command mode needs a language model to edit the selection. Choose a Deep model in Models & Providers.");
}

CommandResult<Delivery> deliver_take(AppState& state, const Take& take, const StopOptions& options) {
  const auto started = state.clock.instant();
  const LiveDictationStatus& status = take.status();
  TQ_TRY(const auto speech, take.speech());
  const ResolvedSttBackend backend = resolve_stt_backend(state);
  // While the transcription finishes: the release was in the field that the words are for.
  auto target_read = std::async(std::launch::async, [&state] { return read_focused_target(state); });
  TQ_TRY(const auto transcribed, transcribe_rest(state, backend, speech, take));
  const tq_types::SttTranscriptionResult& transcript = transcribed.transcript;
  FocusedTarget target = target_read.get();
  std::string raw_transcript(tq_base::trim(transcript.text));
  // The model may have been deselected while the user spoke.
  if (auto has_model = ensure_mode_has_a_model(state, status.mode); !has_model) {
    return refuse(rescue_to_clipboard(state, raw_transcript, has_model.error().message()));
  }

  const DictationJob job{.mode = status.mode,
                         .raw_transcript = std::move(raw_transcript),
                         .target = std::move(target),
                         .language = state.language_config.copy(),
                         .workspace_root = options.workspace_root,
                         .stt_provider_id = backend.engine_id,
                         .detected_language = transcript.detected_language,
                         .audio_duration_ms = speech.duration_ms,
                         .started = started};
  auto dictation = process_dictation(state, job);
  if (!dictation) return refuse(rescue_to_clipboard(state, job.raw_transcript, dictation.error().to_string()));

  const auto kept = keep_dictation(state, *dictation);
  Delivery delivery{{.dictation = std::move(*dictation),
                     .cut_short = transcribed.cut_short ? transcribed.cut_short : speech.cut_short,
                     .audio_duration_ms = speech.duration_ms,
                     .device_name = status.device_name,
                     .engine_notice = backend.stand_in_notice,
                     .first_block_monotonic_us = take.first_block_at().transform(monotonic_microseconds)}};
  if (!kept) delivery.storage_failure = kept.error();
  if (options.auto_paste) insert(state, job, delivery.result);
  return delivery;
}

}  // namespace tq_desktop
