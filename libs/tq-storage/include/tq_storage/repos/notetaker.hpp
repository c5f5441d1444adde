#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tq_storage/connection.hpp"
#include "tq_types/notetaker.hpp"

namespace tq_storage {

/// Meetings with their segments, and the full-text and vector rows that search them. Each write is all or nothing.
struct NotetakerRepo {
  /// Stored segments that `session` lacks stay.
  static TqResult<void> upsert_session(Connection& db, const tq_types::NotetakerSession& session);
  /// Newest first, each with its segments.
  static TqResult<std::vector<tq_types::NotetakerSession>> list_sessions(Connection& db, std::uint64_t limit,
                                                                         std::uint64_t offset);
  static TqResult<std::optional<tq_types::NotetakerSession>> get_session(Connection& db, const tq_base::Uuid& id);
  /// By start, then end, the local user's after another's, and among equals in the order in which they were first
  /// stored: the order that a meeting being recorded keeps in memory.
  static TqResult<std::vector<tq_types::DiarizedSegment>> list_segments(Connection& db,
                                                                        const tq_base::Uuid& session_id);
  /// False when there is no such session.
  static TqResult<bool> update_summary(Connection& db, const tq_base::Uuid& session_id,
                                       std::string_view summary_markdown, const std::vector<std::string>& action_items);
  /// False when there was no such session.
  static TqResult<bool> delete_session(Connection& db, const tq_base::Uuid& session_id);
  static TqResult<void> upsert_segment_embedding(Connection& db, const tq_base::Uuid& session_id,
                                                 const tq_base::Uuid& segment_id, std::span<const float> embedding);
};

/// `NotetakerRepo::delete_session` for many at once, inside the caller's transaction. Gives those that were stored.
TqResult<std::vector<tq_base::Uuid>> delete_sessions_tx(Connection& db, const std::vector<tq_base::Uuid>& session_ids);

}  // namespace tq_storage
