#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tq_storage/connection.hpp"
#include "tq_types/dictation.hpp"

namespace tq_storage {

struct DictationSearchFilter {
  /// Plain text to find, in any case, in the final text, the transcript or the application's identifier.
  std::optional<std::string> query;
  /// 0 gives nothing.
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
  /// Both ends are included.
  std::optional<tq_base::Timestamp> from;
  std::optional<tq_base::Timestamp> to;
  std::optional<tq_types::DictationMode> mode;
  std::optional<tq_types::AppCategory> app_category;
};

/// The stored audio file of a dictation, which has at most one.
struct DictationAudioMeta {
  tq_base::Uuid id;
  tq_base::Uuid dictation_id;
  std::string encrypted_file_path;
  std::uint64_t size_bytes = 0;
  std::uint32_t sample_rate_hz = 0;
  std::uint16_t channels = 0;
  std::uint64_t duration_ms = 0;
  std::string sha256_hex;
  std::string encryption_scheme;
  tq_base::Timestamp created_at;
  tq_base::Timestamp last_accessed_at;
};

/// The dictation history. It never touches an audio file.
struct DictationsRepo {
  static TqResult<void> upsert(Connection& db, const tq_types::DictationRecord& record);
  static TqResult<std::optional<tq_types::DictationRecord>> get(Connection& db, const tq_base::Uuid& id);
  /// False when there was no such record.
  static TqResult<bool> remove(Connection& db, const tq_base::Uuid& id);
  /// Newest first.
  static TqResult<std::vector<tq_types::DictationRecord>> search(Connection& db, const DictationSearchFilter& filter);
  /// Also points the dictation, which must be stored, at the file.
  static TqResult<void> upsert_audio_meta(Connection& db, const DictationAudioMeta& audio);
  static TqResult<std::uint64_t> total_audio_bytes(Connection& db);
};

}  // namespace tq_storage
