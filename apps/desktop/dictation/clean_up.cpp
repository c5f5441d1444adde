#include "dictation/clean_up.hpp"

#include <format>

#include "dictation/clipboard_variable.hpp"
#include "dictation/voice_commands.hpp"
#include "dictation/workspace_references.hpp"
#include "state/llm_clients.hpp"
#include "tq_base/log.hpp"
#include "tq_llm/local_server.hpp"
#include "tq_storage/repos/personalization.hpp"

namespace tq_desktop {
namespace {

using tq_pipeline::PipelineInput;
using tq_storage::Connection;

TqResult<std::optional<tq_types::ToneProfile>> load_tone(Connection& db, const CleanUpRequest& request) {
  if (const auto& id = request.tone_profile_id) {
    TQ_TRY(auto chosen, tq_storage::ToneProfilesRepo::get(db, *id));
    if (!chosen) return fail(TqError::Validation, std::format("tone profile '{}' not found", id->to_string()));
    return chosen;
  }
  TQ_TRY(const auto profiles, tq_storage::ToneProfilesRepo::list_by_category(db, request.app_category));
  return profiles.empty() ? std::nullopt : std::optional(profiles.front());
}

TqResult<void> load_personalization(const AppState& state, const CleanUpRequest& request, PipelineInput& input) {
  TQ_TRY(auto db, state.storage.get());
  TQ_TRY(input.dictionary, tq_storage::DictionaryRepo::list(*db));
  TQ_TRY(input.snippets, tq_storage::SnippetsRepo::list_enabled(*db));
  TQ_TRY(input.tone, load_tone(*db, request));
  TQ_TRY(input.writing_style, tq_storage::WritingStylesRepo::get_by_category(*db, request.app_category));
  return {};
}

tq_types::SnippetVariables snippet_variables(tq_base::Timestamp now, const std::optional<std::string>& selection) {
  return {.date = now.format_local("%Y-%m-%d"),
          .time = now.format_local("%H:%M"),
          .datetime = now.format_local("%Y-%m-%d %H:%M"),
          .selection = selection};
}

/// Commands and code are typed as they were said wherever developer mode is on, and so are addresses and queries.
BareTranscripts bare_transcripts_for(const CleanUpRequest& request) {
  using enum tq_types::AppCategory;
  const bool developer = request.mode == tq_types::DictationMode::Developer || request.app_category == CodeIde ||
                         request.app_category == Terminal;
  return developer || request.query_field ? BareTranscripts::KeepAsSpoken : BareTranscripts::Punctuate;
}

tq_pipeline::DictationPipeline pipeline_for(const AppState& state, const CleanUpRequest& request,
                                            const std::optional<tq_types::ToneProfile>& tone,
                                            ProviderSelection selection) {
  const BareTranscripts bare = bare_transcripts_for(request);
  tq_pipeline::DictationPipeline pipeline{
      .fast = std::make_shared<StateLlmClient>(state, selection.fast_llm_provider_id, bare),
      .deep = std::make_shared<StateLlmClient>(state, selection.deep_llm_provider_id, bare)};
  const auto switches = state.tone_trailing_period_overrides.lock();
  if (tone && switches->contains(tone->id)) pipeline.trailing_period.enabled = switches->at(tone->id);
  return pipeline;
}

bool is_unusable_reply(const TqError& error) { return tq_llm::is_cut_reply(error) || tq_llm::is_empty_reply(error); }

}  // namespace

TqResult<tq_pipeline::PipelineOutput> clean_up(AppState& state, const CleanUpRequest& request) {
  PipelineInput input{.request_id = tq_base::Uuid::random(),
                      .mode = request.mode,
                      .raw_text = request.raw_transcript,
                      .language = request.language,
                      .snippet_variables = snippet_variables(state.clock.now(), request.selected_text),
                      .context = request.context,
                      .selected_text = request.selected_text};
  TQ_CHECK(load_personalization(state, request, input));
  input.snippet_variables.clipboard = clipboard_for_snippets(state, input.snippets);
  std::vector<std::string> references;
  if (request.mode == tq_types::DictationMode::Developer) {
    references = resolve_workspace_references(state, request.workspace_root, input);
  }

  auto output = pipeline_for(state, request, input.tone, state.provider_selection.copy())
                    .process(input, state.quitting.get_token(), state.clock);
  const bool is_given_up_at_quit = !output && state.quitting.get_token().stop_requested();
  if (!output && (is_unusable_reply(output.error()) || is_given_up_at_quit) &&
      request.mode != tq_types::DictationMode::Command) {
    // A model that ran on until its limit, answered nothing or was given up on at quit failed this once; the built-in
    // clean-up answers, and the record names it. A command needs a model: the built-in one would put the spoken
    // instruction in place of the selection.
    tq_base::log::warn("tq_desktop::dictation", "no usable reply from the model, using the built-in clean-up",
                       {{"error", output.error().message}});
    const ProviderSelection built_in;
    // It waits for nothing, so quitting need not stop it, and the words already heard are kept.
    output = pipeline_for(state, request, input.tone, built_in).process(input, {}, state.clock);
  }
  if (!output) {
    if (output.error().kind == TqError::AirGappedViolation) {
      state.record_audit_or_log(tq_types::AuditAction::AirGapBlockedOutbound, "dictation_pipeline",
                                "outbound model call blocked by Hollin Mode kill switch");
    }
    return output;
  }
  output->dev_references_resolved = merge_references(std::move(references), output->dev_references_resolved);
  if (output->voice_trigger) output->final_text = apply_voice_command(output->final_text, *output->voice_trigger);
  return output;
}

}  // namespace tq_desktop
