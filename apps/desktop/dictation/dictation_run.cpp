#include "dictation/dictation_run.hpp"

#include <format>

#include "dictation/clean_up.hpp"
#include "state/retention.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/context_guard.hpp"
#include "tq_storage/repos/personalization.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_desktop {
namespace {

using tq_base::enum_name;

TqResult<void> store(AppState& state, RunDictationResult& dictation) {
  // What was said into a password field or a banking page is not history.
  if (dictation.record.guard_decision.is_hard_blocked()) return {};
  const auto retention = retention_engine(state);
  TQ_TRY(auto db, state.storage.get());
  TQ_TRY(const auto outcome, retention.save_dictation(*db, dictation.record));
  dictation.persisted = outcome == tq_storage::SaveOutcome::Stored;
  if (dictation.snippet_id) TQ_CHECK(tq_storage::SnippetsRepo::increment_usage(*db, *dictation.snippet_id));
  return {};
}

TqResult<void> audit(AppState& state, const RunDictationResult& dictation) {
  using enum tq_types::AuditAction;
  const tq_types::DictationRecord& record = dictation.record;
  const auto* blocked = std::get_if<tq_types::ContextGuardDecision::HardBlocked>(&record.guard_decision.status);
  TQ_CHECK(state.record_audit(
      blocked ? ContextHardBlocked : ProviderInvoked, "dictation_pipeline",
      std::format("mode={} app={} guard={} stt={} model={} tier={} words={} persisted={}", enum_name(record.mode),
                  record.app_bundle_id, blocked ? enum_name(blocked->reason) : "allow", record.stt_provider_id,
                  record.llm_provider_id, enum_name(dictation.tier_used), record.word_count, dictation.persisted)));
  return {};
}

bool is_query_field(const tq_types::SecurityContext& application) {
  return application.is_url_bar || application.ax_role == tq_types::kSearchFieldRole ||
         application.ax_subrole == tq_types::kSearchFieldRole;
}

}  // namespace

TqResult<RunDictationResult> process_dictation(AppState& state, const DictationJob& job) {
  const FocusedTarget& target = job.target;
  const auto policy = state.privacy_policy.copy();
  const tq_security::ScrubOptions scrubbing{.scrub_emails = policy.scrub_emails_in_context};
  auto guarded = tq_security::enforce_context_guard(target.application, policy, target.surrounding_text, std::nullopt,
                                                    scrubbing, state.clock);
  state.last_inspection.replace(guarded.inspection);

  CleanUpRequest request{.mode = job.mode,
                         .raw_transcript = job.raw_transcript,
                         .app_category = target.application.app_category,
                         .query_field = is_query_field(target.application),
                         .language = job.language,
                         .workspace_root = job.workspace_root};
  if (!guarded.preview.empty()) request.context = guarded.preview;
  if (!guarded.blocked && target.selected_text)
    request.selected_text = tq_security::scrub_text(*target.selected_text, scrubbing).text;
  TQ_TRY(const auto cleaned, clean_up(state, request));

  guarded.inspection.resolved_dev_symbols = cleaned.dev_references_resolved;
  state.last_inspection.replace(guarded.inspection);
  return RunDictationResult{.record = {.id = cleaned.request_id,
                                       .created_at = state.clock.now(),
                                       .mode = job.mode,
                                       .app_bundle_id = target.application.bundle_id,
                                       .app_category = target.application.app_category,
                                       .guard_decision = guarded.decision,
                                       .raw_transcript = job.raw_transcript,
                                       .final_text = cleaned.final_text,
                                       .detected_language = job.detected_language,
                                       .audio_duration_ms = job.audio_duration_ms,
                                       .total_latency_ms = state.clock.elapsed_ms_since(job.started),
                                       .word_count = count_words(cleaned.final_text),
                                       .fillers_removed = cleaned.fillers_removed,
                                       .stt_provider_id = job.stt_provider_id,
                                       .llm_provider_id = cleaned.model_id},
                            .inspection = guarded.inspection,
                            .tier_used = cleaned.tier_used,
                            .self_corrections_applied = cleaned.self_corrections_applied,
                            .dictionary_replacements = cleaned.dictionary_replacements,
                            .dev_references_resolved = cleaned.dev_references_resolved,
                            .snippet_id = cleaned.snippet_id};
}

TqResult<void> keep_dictation(AppState& state, RunDictationResult& dictation) {
  // The model was called whether or not the record could be stored, so that is audited either way.
  const auto stored = store(state, dictation);
  const auto audited = audit(state, dictation);
  return stored ? audited : stored;
}

std::uint32_t count_words(std::string_view text) {
  return static_cast<std::uint32_t>(tq_base::split_whitespace(text).size());
}

}  // namespace tq_desktop
