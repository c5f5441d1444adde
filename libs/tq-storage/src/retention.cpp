#include "tq_storage/retention.hpp"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include "tq_base/files.hpp"
#include "tq_storage/repos/analytics.hpp"
#include "tq_storage/repos/notetaker.hpp"

namespace tq_storage {
namespace {

using tq_base::Uuid;
using tq_types::fail;
using tq_types::RetentionPolicy;

constexpr std::int64_t kEndOfTimeMs = std::numeric_limits<std::int64_t>::max();

struct AudioEntry {
  std::string id;
  std::string dictation_id;
  std::string path;
  std::uint64_t size_bytes = 0;
};

struct RemovedAudio {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

std::string select_audio(std::string_view clauses) {
  return "SELECT id, dictation_id, encrypted_file_path, size_bytes FROM dictation_audio " + std::string(clauses);
}

TqResult<AudioEntry> row_to_audio_entry(const Row& row) {
  AudioEntry entry;
  TQ_CHECK(row.read(entry.id, entry.dictation_id, entry.path, entry.size_bytes));
  return entry;
}

TqResult<Uuid> row_to_session_id(const Row& row) {
  TQ_TRY(const auto text, first_column<std::string>(row));
  if (const auto id = Uuid::parse(text)) return *id;
  return fail(TqError::Storage, "invalid session uuid: expected 32 hexadecimal digits");
}

TqResult<bool> remove_file_if_exists(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  const std::error_code error = tq_base::last_os_error().error();
  if (error == std::errc::no_such_file_or_directory) return false;
  return fail(TqError::Storage, "failed to remove expired audio file " + path + ": " + error.message());
}

TqResult<RemovedAudio> delete_audio_files(const std::vector<AudioEntry>& entries) {
  RemovedAudio removed;
  for (const AudioEntry& entry : entries) {
    TQ_TRY(const bool existed, remove_file_if_exists(entry.path));
    removed.files += existed ? 1 : 0;
    removed.bytes += entry.size_bytes;
  }
  return removed;
}

std::int64_t window_start_ms(tq_base::Timestamp now, std::int64_t window_secs) {
  // Longer than all time that can be stored, and still too short to overflow.
  constexpr std::int64_t kLongestWindowSecs = kEndOfTimeMs / 2000;
  return now.epoch_ms() - std::clamp<std::int64_t>(window_secs, 0, kLongestWindowSecs) * 1000;
}

TqResult<std::vector<Uuid>> delete_sessions_before(Connection& db, std::int64_t cutoff_ms) {
  TQ_TRY(const auto expired,
         db.query("SELECT id FROM notetaker_sessions WHERE started_at_epoch_ms < ?1", {cutoff_ms}, row_to_session_id));
  return delete_sessions_tx(db, expired);
}

TqResult<PurgeReport> purge_before(Connection& db, std::int64_t cutoff_ms) {
  PurgeReport report;
  // The files are gathered under the write lock, so that no row can go without its file.
  TQ_TRY(auto transaction, db.begin_immediate());
  TQ_TRY(const auto audio,
         db.query(select_audio("WHERE dictation_id IN (SELECT id FROM dictations WHERE created_at_epoch_ms < ?1)"),
                  {cutoff_ms}, row_to_audio_entry));
  TQ_CHECK(db.execute("DELETE FROM dictations WHERE created_at_epoch_ms < ?1", {cutoff_ms}));
  report.dictations_deleted = db.changed_rows();
  TQ_TRY(report.deleted_session_ids, delete_sessions_before(db, cutoff_ms));
  TQ_CHECK(transaction.commit());

  TQ_TRY(const RemovedAudio removed, delete_audio_files(audio));
  report.sessions_deleted = report.deleted_session_ids.size();
  report.audio_files_removed = removed.files;
  report.audio_bytes_removed = removed.bytes;
  return report;
}

/// The least recently used entries that together hold `excess_bytes`.
TqResult<std::vector<AudioEntry>> choose_victims(Connection& db, std::uint64_t excess_bytes) {
  TQ_TRY(auto entries, db.query(select_audio("ORDER BY last_accessed_epoch_ms ASC, created_at_epoch_ms ASC, id ASC"),
                                {}, row_to_audio_entry));
  std::size_t count = 0;
  for (std::uint64_t freed = 0; freed < excess_bytes && count < entries.size(); ++count) {
    freed += entries[count].size_bytes;
  }
  entries.resize(count);
  return entries;
}

TqResult<void> delete_audio_rows(Connection& db, const std::vector<AudioEntry>& victims) {
  TQ_TRY(auto transaction, db.begin_immediate());
  for (const AudioEntry& victim : victims) {
    TQ_CHECK(db.execute("DELETE FROM dictation_audio WHERE id = ?1", {victim.id}));
    TQ_CHECK(db.execute("UPDATE dictations SET audio_asset_path = NULL WHERE id = ?1", {victim.dictation_id}));
  }
  return transaction.commit();
}

}  // namespace

TqResult<SaveOutcome> RetentionEngine::save_dictation(Connection& db, const tq_types::DictationRecord& record,
                                                      const std::optional<DictationAudioMeta>& audio) const {
  if (policy == RetentionPolicy::Ephemeral) return SaveOutcome::NotStored;
  TQ_CHECK(DictationsRepo::upsert(db, record));
  TQ_CHECK(AnalyticsRepo::record_dictation(db, record));
  if (audio) {
    TQ_CHECK(DictationsRepo::upsert_audio_meta(db, *audio));
    if (policy == RetentionPolicy::Forever) TQ_CHECK(enforce_audio_quota(db));
  }
  return SaveOutcome::Stored;
}

TqResult<SaveOutcome> RetentionEngine::save_notetaker_session(Connection& db,
                                                              const tq_types::NotetakerSession& session) const {
  if (policy == RetentionPolicy::Ephemeral) return SaveOutcome::NotStored;
  TQ_CHECK(NotetakerRepo::upsert_session(db, session));
  return SaveOutcome::Stored;
}

TqResult<PurgeReport> RetentionEngine::purge_expired(Connection& db, tq_base::Timestamp now) const {
  if (policy == RetentionPolicy::Ephemeral) return purge_before(db, kEndOfTimeMs);
  if (policy == RetentionPolicy::TwentyFourHours) return purge_before(db, window_start_ms(now, window_secs));
  TQ_TRY(const AudioQuotaReport quota, enforce_audio_quota(db));
  return PurgeReport{.audio_files_removed = quota.files_removed, .audio_bytes_removed = quota.bytes_evicted};
}

TqResult<AudioQuotaReport> RetentionEngine::enforce_audio_quota(Connection& db) const {
  TQ_TRY(const std::uint64_t total, DictationsRepo::total_audio_bytes(db));
  if (total <= max_audio_bytes) return AudioQuotaReport{.remaining_bytes = total};
  TQ_TRY(const auto victims, choose_victims(db, total - max_audio_bytes));
  TQ_CHECK(delete_audio_rows(db, victims));
  TQ_TRY(const RemovedAudio removed, delete_audio_files(victims));
  TQ_TRY(const std::uint64_t remaining, DictationsRepo::total_audio_bytes(db));
  return AudioQuotaReport{.evicted = victims.size(),
                          .files_removed = removed.files,
                          .bytes_evicted = removed.bytes,
                          .remaining_bytes = remaining};
}

}  // namespace tq_storage
