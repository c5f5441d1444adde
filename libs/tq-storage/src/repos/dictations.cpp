#include "tq_storage/repos/dictations.hpp"

#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_storage {
namespace {

using tq_base::Uuid;
using tq_types::DictationRecord;

std::string select_dictations(std::string_view clauses) {
  return "SELECT id, created_at, mode, app_bundle_id, app_category, guard_decision_json, raw_transcript, final_text, "
         "detected_language, audio_duration_ms, total_latency_ms, word_count, fillers_removed, audio_asset_path, "
         "stt_provider_id, llm_provider_id FROM dictations " +
         std::string(clauses);
}

TqResult<DictationRecord> row_to_dictation(const Row& row) {
  DictationRecord record;
  TQ_CHECK(row.read(record.id, record.created_at, record.mode, record.app_bundle_id, record.app_category,
                    JsonColumn{record.guard_decision}, record.raw_transcript, record.final_text,
                    record.detected_language, record.audio_duration_ms, record.total_latency_ms, record.word_count,
                    record.fillers_removed, record.audio_asset_path, record.stt_provider_id, record.llm_provider_id));
  return record;
}

/// The growing end of a statement, with the values that it binds.
struct Clauses {
  std::string sql = "WHERE 1 = 1";
  Parameters parameters;

  /// Every "?" in `clause` stands for `value`.
  void add(std::string_view clause, SqlValue value) {
    parameters.push_back(std::move(value));
    sql += ' ';
    sql += tq_base::replace_all(clause, "?", '?' + std::to_string(parameters.size()));
  }
};

Clauses search_clauses(const DictationSearchFilter& filter) {
  constexpr std::string_view kHoldsText = R"(
      AND (unicode_lower(final_text) LIKE ? ESCAPE '\' OR unicode_lower(raw_transcript) LIKE ? ESCAPE '\'
           OR unicode_lower(app_bundle_id) LIKE ? ESCAPE '\'))";
  Clauses clauses;
  if (filter.query && !tq_base::is_blank(*filter.query)) clauses.add(kHoldsText, substring_pattern(*filter.query));
  if (filter.mode) clauses.add("AND mode = ?", *filter.mode);
  if (filter.app_category) clauses.add("AND app_category = ?", *filter.app_category);
  if (filter.from) clauses.add("AND created_at_epoch_ms >= ?", filter.from->epoch_ms());
  if (filter.to) clauses.add("AND created_at_epoch_ms <= ?", filter.to->epoch_ms());
  clauses.add("ORDER BY created_at_epoch_ms DESC LIMIT ?", filter.limit);
  clauses.add("OFFSET ?", filter.offset);
  return clauses;
}

}  // namespace

TqResult<void> DictationsRepo::upsert(Connection& db, const DictationRecord& record) {
  constexpr std::string_view kSql = R"(
      INSERT INTO dictations (id, created_at, created_at_epoch_ms, mode, app_bundle_id, app_category,
                              guard_decision_json, raw_transcript, final_text, detected_language, audio_duration_ms,
                              total_latency_ms, word_count, fillers_removed, audio_asset_path, stt_provider_id,
                              llm_provider_id)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)
      ON CONFLICT(id) DO UPDATE SET created_at = ?2, created_at_epoch_ms = ?3, mode = ?4, app_bundle_id = ?5,
                                    app_category = ?6, guard_decision_json = ?7, raw_transcript = ?8, final_text = ?9,
                                    detected_language = ?10, audio_duration_ms = ?11, total_latency_ms = ?12,
                                    word_count = ?13, fillers_removed = ?14, audio_asset_path = ?15,
                                    stt_provider_id = ?16, llm_provider_id = ?17)";
  return db.execute(kSql,
                    {record.id, record.created_at, record.created_at.epoch_ms(), record.mode, record.app_bundle_id,
                     record.app_category, to_json(record.guard_decision), record.raw_transcript, record.final_text,
                     record.detected_language, record.audio_duration_ms, record.total_latency_ms, record.word_count,
                     record.fillers_removed, record.audio_asset_path, record.stt_provider_id, record.llm_provider_id});
}

TqResult<std::optional<DictationRecord>> DictationsRepo::get(Connection& db, const Uuid& id) {
  return db.query_optional(select_dictations("WHERE id = ?1"), {id}, row_to_dictation);
}

TqResult<bool> DictationsRepo::remove(Connection& db, const Uuid& id) {
  return db.execute_changed("DELETE FROM dictations WHERE id = ?1", {id});
}

TqResult<std::vector<DictationRecord>> DictationsRepo::search(Connection& db, const DictationSearchFilter& filter) {
  if (filter.limit == 0) return {};
  const Clauses clauses = search_clauses(filter);
  return db.query(select_dictations(clauses.sql), clauses.parameters, row_to_dictation);
}

TqResult<void> DictationsRepo::upsert_audio_meta(Connection& db, const DictationAudioMeta& audio) {
  constexpr std::string_view kSql = R"(
      INSERT INTO dictation_audio (id, dictation_id, encrypted_file_path, size_bytes, sample_rate_hz, channels,
                                   duration_ms, sha256_hex, encryption_scheme, created_at, created_at_epoch_ms,
                                   last_accessed_at, last_accessed_epoch_ms)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)
      ON CONFLICT(dictation_id) DO UPDATE SET id = ?1, encrypted_file_path = ?3, size_bytes = ?4, sample_rate_hz = ?5,
                                              channels = ?6, duration_ms = ?7, sha256_hex = ?8, encryption_scheme = ?9,
                                              last_accessed_at = ?12, last_accessed_epoch_ms = ?13)";
  TQ_CHECK(
      db.execute(kSql, {audio.id, audio.dictation_id, audio.encrypted_file_path, audio.size_bytes, audio.sample_rate_hz,
                        audio.channels, audio.duration_ms, audio.sha256_hex, audio.encryption_scheme, audio.created_at,
                        audio.created_at.epoch_ms(), audio.last_accessed_at, audio.last_accessed_at.epoch_ms()}));
  return db.execute("UPDATE dictations SET audio_asset_path = ?1 WHERE id = ?2",
                    {audio.encrypted_file_path, audio.dictation_id});
}

TqResult<std::uint64_t> DictationsRepo::total_audio_bytes(Connection& db) {
  return db.query_value<std::uint64_t>("SELECT COALESCE(SUM(size_bytes), 0) FROM dictation_audio");
}

}  // namespace tq_storage
