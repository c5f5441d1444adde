#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tq_storage/repos/dictations.hpp"
#include "tq_types/notetaker.hpp"

namespace tq_storage {

enum class SaveOutcome { Stored, NotStored };

/// Byte counts are the recorded sizes, whether or not the file was still there.
struct PurgeReport {
  std::uint64_t dictations_deleted = 0;
  std::uint64_t audio_files_removed = 0;
  std::uint64_t sessions_deleted = 0;
  std::uint64_t audio_bytes_removed = 0;
  /// So that copies held in memory can go too.
  std::vector<tq_base::Uuid> deleted_session_ids;

  bool operator==(const PurgeReport&) const = default;
};

struct AudioQuotaReport {
  std::uint64_t evicted = 0;
  std::uint64_t files_removed = 0;
  std::uint64_t bytes_evicted = 0;
  std::uint64_t remaining_bytes = 0;

  bool operator==(const AudioQuotaReport&) const = default;
};

/// Applies the user's retention policy: `RetentionEngine{.policy = policy}.purge_expired(db, now)`. Audio files go
/// after their rows, and the first that cannot be removed fails the call.
struct RetentionEngine {
  std::int64_t window_secs = 24 * 60 * 60;
  std::uint64_t max_audio_bytes = 512 * 1024 * 1024;
  tq_types::RetentionPolicy policy = tq_types::RetentionPolicy::TwentyFourHours;

  /// Also counts it in the day's usage. Under `Ephemeral` nothing is written.
  TqResult<SaveOutcome> save_dictation(Connection& db, const tq_types::DictationRecord& record,
                                       const std::optional<DictationAudioMeta>& audio = std::nullopt) const;
  TqResult<SaveOutcome> save_notetaker_session(Connection& db, const tq_types::NotetakerSession& session) const;

  /// Deletes the dictations and meetings older than the window, or under `Ephemeral` all. Under `Forever` it only
  /// enforces the audio quota. The usage figures always stay.
  TqResult<PurgeReport> purge_expired(Connection& db, tq_base::Timestamp now) const;

  /// Evicts the least recently used audio until the rest fits.
  TqResult<AudioQuotaReport> enforce_audio_quota(Connection& db) const;
};

}  // namespace tq_storage
