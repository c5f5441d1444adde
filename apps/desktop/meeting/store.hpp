#pragma once

#include "state/app_state.hpp"

// A meeting lives in the database, or in memory until the application quits, or in both.
namespace tq_desktop::meeting {

enum class SaveResult {
  Stored,
  /// As the retention policy asks.
  MemoryOnly,
  /// The database failed, so it is in memory.
  NotSaved,
};

/// Stores and indexes the meeting, or else keeps it in memory.
SaveResult save_transcript(AppState& state, const tq_types::NotetakerSession& session);

/// Adds the summary to the stored meeting, or deletes that when retention has turned ephemeral meanwhile. Only the
/// deletion gives an error. Keeping a copy in memory is up to the caller.
TqResult<SaveResult> save_summary(AppState& state, const tq_types::NotetakerSession& session);

/// Writes each segment's vector, up to the first failure.
TqResult<void> index_segments(tq_storage::Connection& db, const tq_types::NotetakerSession& session);

void upsert_in_memory(AppState& state, const tq_types::NotetakerSession& session);

void forget_in_memory(AppState& state, const tq_base::Uuid& session_id);

/// The copy in memory goes even when the database fails.
TqResult<void> remove_saved(AppState& state, const tq_base::Uuid& session_id);

/// The hundred newest stored meetings and all those in memory, newest first. Of two copies, the one in memory counts.
TqResult<std::vector<tq_types::NotetakerSession>> list_meetings(AppState& state);

}  // namespace tq_desktop::meeting
