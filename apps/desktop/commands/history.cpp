#include "commands/history.hpp"

#include <format>

#include "dictation/clean_up.hpp"
#include "dictation/dictation_run.hpp"
#include "state/retention.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_storage/repos/dictations.hpp"

namespace tq_desktop {
namespace {

using tq_base::Uuid;
using tq_storage::DictationsRepo;
using tq_types::DictationRecord;

constexpr std::uint64_t kDefaultHistoryLimit = 100;
constexpr std::uint64_t kMaxHistoryLimit = 500;

struct ReprocessDictationInput {
  Uuid record_id;
  /// Only audited: no audio is kept that it could transcribe.
  std::optional<std::string> stt_model_id;
  std::optional<std::string> language;
  std::optional<Uuid> tone_profile_id;

  TQ_JSON_RECORD(ReprocessDictationInput, record_id, stt_model_id, language, tone_profile_id)
};

CommandResult<DictationRecord> load_record(tq_storage::Connection& db, const Uuid& id) {
  TQ_TRY(auto record, DictationsRepo::get(db, id));
  if (!record) return refuse(std::format("dictation record '{}' not found", id.to_string()));
  return std::move(*record);
}

tq_types::LanguageConfig language_for(std::string_view code) {
  using tq_base::ascii::equals_ignoring_case;
  code = tq_base::trim(code);
  if (code.empty() || equals_ignoring_case(code, "en") || equals_ignoring_case(code, "auto")) return {};
  return {.input_languages = {std::string(code)}, .translate_to = std::string(code)};
}

/// Not through the retention engine, which would count a new dictation.
CommandResult<void> replace_record(const AppState& state, const DictationRecord& record) {
  if (retention_engine(state).policy == tq_types::RetentionPolicy::Ephemeral) return {};
  TQ_TRY(auto db, state.storage.get());
  // A record that was deleted while the model worked stays deleted.
  TQ_TRY(auto transaction, db->begin_immediate());
  TQ_CHECK(load_record(*db, record.id));
  TQ_CHECK(DictationsRepo::upsert(*db, record));
  TQ_CHECK(transaction.commit());
  return {};
}

CommandResult<DictationRecord> reprocess_dictation_impl(AppState& state, const ReprocessDictationInput& input) {
  const auto started = state.clock.instant();
  TQ_TRY(auto record, state.storage.with_conn([&](auto& db) { return load_record(db, input.record_id); }));
  TQ_TRY(const auto cleaned, clean_up(state, {.mode = record.mode,
                                              .raw_transcript = record.raw_transcript,
                                              .app_category = record.app_category,
                                              .language = language_for(input.language.value_or("")),
                                              .tone_profile_id = input.tone_profile_id}));
  record.final_text = cleaned.final_text;
  record.word_count = count_words(cleaned.final_text);
  record.fillers_removed = cleaned.fillers_removed;
  record.llm_provider_id = cleaned.model_id;
  record.total_latency_ms = state.clock.elapsed_ms_since(started);

  TQ_CHECK(replace_record(state, record));
  TQ_CHECK(state.record_audit(tq_types::AuditAction::ProviderInvoked, "reprocess",
                              std::format("reprocessed record={} stt_model={} model={}", record.id.to_string(),
                                          input.stt_model_id.value_or(""), cleaned.model_id)));
  return record;
}

TqResult<std::vector<DictationRecord>> list_history_impl(AppState& state, const std::optional<std::string>& query,
                                                         std::optional<std::uint64_t> limit) {
  tq_storage::DictationSearchFilter filter{.limit = std::min(limit.value_or(kDefaultHistoryLimit), kMaxHistoryLimit)};
  if (query && !tq_base::is_blank(*query)) filter.query = query;
  return state.storage.with_conn([&](auto& db) { return DictationsRepo::search(db, filter); });
}

TqResult<bool> delete_history_item_impl(AppState& state, const Uuid& id) {
  return state.storage.with_conn([&](auto& db) { return DictationsRepo::remove(db, id); });
}

}  // namespace

void add_history_commands(Dispatcher& dispatcher, AppState& state) {
  dispatcher.with(state)
      .add("list_history", list_history_impl, "query", "limit")
      .add("reprocess_dictation", reprocess_dictation_impl, "input")
      .add("delete_history_item", delete_history_item_impl, "id")
      .add("purge_expired_history", purge_expired);
}

}  // namespace tq_desktop
