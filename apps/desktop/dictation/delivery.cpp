#include "dictation/delivery.hpp"

#include <format>
#include <future>

#include "dictation/joining.hpp"
#include "dictation/stretch_hearing.hpp"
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

/// The whole take at once.
CommandResult<tq_types::SttTranscriptionResult> transcribe(AppState& state, const ResolvedSttBackend& backend,
                                                           const Speech& speech, const Take& take) {
  // Engines write words or notes on sounds for room noise, which would be inserted and kept as a dictation.
  if (!tq_audio::holds_voice(speech.samples)) return refuse(kNoSpeech);
  tq_types::SttAudioInput input{.samples = speech.samples, .language = language_hint(state.language_config.copy())};
  if (!backend.as<ResolvedSttBackend::PlatformRecognizer>()) input.prompt = load_vocabulary_prompt(state);

  auto heard_live = backend.as<ResolvedSttBackend::PlatformRecognizer>() ? live_transcript(take, input) : std::nullopt;
  auto transcript = heard_live ? std::move(*heard_live)
                               : transcribe_captured_audio(state, backend, input, state.quitting.get_token());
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

struct Transcript {
  tq_types::SttTranscriptionResult result;
  std::optional<std::string> cut_short;
};

constexpr std::string_view kQuitBeforeItsEnd =
    "Quelvo quit before the end of the take was transcribed, so its last words are missing.";
constexpr std::string_view kQuitBeforeAnyWord = "Quelvo quit before the take was transcribed, so its words are lost.";

/// A transcription that quitting gave up on, said plainly: the engine's own words for it would be of a cancelled job.
CommandResult<Transcript> given_up_at_quit(const AppState& state, CommandError failure) {
  if (!state.quitting.get_token().stop_requested() || failure.message() == kNoSpeech)
    return std::unexpected(std::move(failure));
  tq_base::log::warn("tq_desktop::dictation", kQuitBeforeAnyWord, {{"error", failure.message()}});
  return refuse(kQuitBeforeAnyWord);
}

/// By the stream that heard the take as it went on, which leaves only its tail; else the whole take.
CommandResult<Transcript> transcribe_take(AppState& state, const ResolvedSttBackend& backend, const Take& take) {
  if (TakeStream* stream = take.stream()) {
    auto finished = stream->finish();
    if (!finished) return given_up_at_quit(state, std::move(finished.error()));
    TakeStream::Heard heard = std::move(*finished);
    if (tq_base::is_blank(heard.text)) return refuse(kNoSpeech);
    if (heard.is_missing_its_end && state.quitting.get_token().stop_requested()) {
      tq_base::log::warn("tq_desktop::dictation", kQuitBeforeItsEnd, {{"cause", heard.cut_short.value_or("")}});
      heard.cut_short = std::string(kQuitBeforeItsEnd);
    }
    const auto cut_short = take.cut_short();
    if (cut_short) heard.cut_short = heard.cut_short ? std::format("{} {}", *cut_short, *heard.cut_short) : cut_short;
    return Transcript{{.text = std::move(heard.text), .detected_language = std::move(heard.language)},
                      std::move(heard.cut_short)};
  }
  TQ_TRY(const auto speech, take.speech());
  auto heard = transcribe(state, backend, speech, take);
  if (!heard) return given_up_at_quit(state, std::move(heard.error()));
  return Transcript{std::move(*heard), speech.cut_short};
}

}  // namespace

void transcribe_take_at_pauses(AppState& state, Take& take, const ResolvedSttBackend& backend,
                               TakeStream::GivingWay giving_way) {
  if (backend.as<ResolvedSttBackend::PlatformRecognizer>()) {
    take.transcribe_live(recognizer_locale(language_hint(state.language_config.copy())));
  }
  // The recogniser that hears the take meanwhile needs no second guess at a pause.
  if (take.is_transcribed_live()) return;
  if (auto hearing = stretch_hearing(state, backend))
    take.transcribe_at_pauses(std::move(*hearing), std::move(giving_way));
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
  TQ_TRY(const std::uint64_t duration_ms, take.duration_ms());
  const ResolvedSttBackend backend = resolve_stt_backend(state);
  // While the transcription finishes: the release was in the field that the words are for.
  auto target_read = std::async(std::launch::async, [&state] { return read_focused_target(state); });
  auto transcript = transcribe_take(state, backend, take);
  FocusedTarget target = target_read.get();
  TQ_TRY(const auto heard, std::move(transcript));
  std::string raw_transcript(tq_base::trim(heard.result.text));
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
                         .detected_language = heard.result.detected_language,
                         .audio_duration_ms = duration_ms,
                         .started = started};
  auto dictation = process_dictation(state, job);
  if (!dictation) return refuse(rescue_to_clipboard(state, job.raw_transcript, dictation.error().to_string()));

  const auto kept = keep_dictation(state, *dictation);
  Delivery delivery{{.dictation = std::move(*dictation),
                     .cut_short = heard.cut_short,
                     .audio_duration_ms = duration_ms,
                     .device_name = status.device_name,
                     .engine_notice = backend.stand_in_notice,
                     .first_block_monotonic_us = take.first_block_at().transform(monotonic_microseconds)}};
  if (!kept) delivery.storage_failure = kept.error();
  if (options.auto_paste) insert(state, job, delivery.result);
  return delivery;
}

}  // namespace tq_desktop
