#include "meeting/store.hpp"

#include <algorithm>

#include "state/retention.hpp"
#include "tq_base/log.hpp"
#include "tq_notetaker/rag.hpp"
#include "tq_storage/repos/notetaker.hpp"

namespace tq_desktop::meeting {
namespace {

using tq_storage::NotetakerRepo;
using tq_types::NotetakerSession;
using tq_types::RetentionPolicy;

constexpr std::string_view kLog = "tq_desktop::meeting";
constexpr std::uint64_t kListedMeetings = 100;

void upsert(std::vector<NotetakerSession>& sessions, NotetakerSession session) {
  const auto same = std::ranges::find(sessions, session.id, &NotetakerSession::id);
  (same == sessions.end() ? sessions.emplace_back() : *same) = std::move(session);
}

TqResult<void> store(AppState& state, const tq_storage::RetentionEngine& engine, const NotetakerSession& session) {
  TQ_TRY(auto db, state.storage.get());
  TQ_CHECK(engine.save_notetaker_session(*db, session));
  if (const auto indexed = index_segments(*db, session); !indexed)
    tq_base::log::warn(kLog, "failed to index a meeting segment for search", {{"error", indexed.error().to_string()}});
  return {};
}

TqResult<void> delete_stored(AppState& state, const tq_base::Uuid& session_id) {
  const auto deleted = state.storage.with_conn([&](auto& db) { return NotetakerRepo::delete_session(db, session_id); });
  if (deleted) return {};
  tq_base::log::error(kLog, "failed to delete a stored meeting", {{"error", deleted.error().to_string()}});
  return std::unexpected(deleted.error());
}

}  // namespace

SaveResult save_transcript(AppState& state, const NotetakerSession& session) {
  const tq_storage::RetentionEngine engine = retention_engine(state);
  SaveResult result = SaveResult::MemoryOnly;
  if (engine.policy != RetentionPolicy::Ephemeral) {
    const auto stored = store(state, engine, session);
    if (stored) return SaveResult::Stored;
    tq_base::log::error(kLog, "failed to store meeting transcript; keeping it in memory",
                        {{"error", stored.error().to_string()}});
    result = SaveResult::NotSaved;
  }
  upsert_in_memory(state, session);
  return result;
}

TqResult<SaveResult> save_summary(AppState& state, const NotetakerSession& session) {
  if (retention_engine(state).policy == RetentionPolicy::Ephemeral) {
    TQ_CHECK(delete_stored(state, session.id));
    return SaveResult::MemoryOnly;
  }
  const auto updated = state.storage.with_conn([&](auto& db) {
    return NotetakerRepo::update_summary(db, session.id, session.summary_markdown.value_or(""), session.action_items);
  });
  if (!updated) {
    tq_base::log::error(kLog, "failed to store meeting summary; keeping it in memory",
                        {{"error", updated.error().to_string()}});
  }
  return updated.value_or(false) ? SaveResult::Stored : SaveResult::NotSaved;
}

TqResult<void> index_segments(tq_storage::Connection& db, const NotetakerSession& session) {
  const tq_notetaker::DeterministicEmbedder embedder;
  for (const tq_types::DiarizedSegment& segment : session.segments) {
    TQ_CHECK(NotetakerRepo::upsert_segment_embedding(db, session.id, segment.id,
                                                     embedder.embed_sync(tq_notetaker::document_text(segment))));
  }
  return {};
}

void upsert_in_memory(AppState& state, const NotetakerSession& session) {
  upsert(*state.notetaker_sessions.lock(), session);
}

void forget_in_memory(AppState& state, const tq_base::Uuid& session_id) {
  std::erase_if(*state.notetaker_sessions.lock(), [&](const NotetakerSession& held) { return held.id == session_id; });
}

TqResult<void> remove_saved(AppState& state, const tq_base::Uuid& session_id) {
  forget_in_memory(state, session_id);
  return delete_stored(state, session_id);
}

TqResult<std::vector<NotetakerSession>> list_meetings(AppState& state) {
  TQ_TRY(auto sessions,
         state.storage.with_conn([](auto& db) { return NotetakerRepo::list_sessions(db, kListedMeetings, 0); }));
  for (NotetakerSession& held : state.notetaker_sessions.copy()) upsert(sessions, std::move(held));
  std::ranges::stable_sort(sessions, std::greater(), &NotetakerSession::started_at);
  return sessions;
}

}  // namespace tq_desktop::meeting
