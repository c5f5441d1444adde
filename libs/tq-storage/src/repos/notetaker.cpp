#include "tq_storage/repos/notetaker.hpp"

namespace tq_storage {
namespace {

using tq_base::Uuid;
using tq_types::DiarizedSegment;
using tq_types::NotetakerSession;

std::string select_sessions(std::string_view clauses) {
  return "SELECT id, title, started_at, ended_at, tapped_process_name, summary_markdown, action_items_json "
         "FROM notetaker_sessions " +
         std::string(clauses);
}

TqResult<NotetakerSession> row_to_session_header(const Row& row) {
  NotetakerSession session;
  TQ_CHECK(row.read(session.id, session.title, session.started_at, session.ended_at, session.tapped_process_name,
                    session.summary_markdown, JsonColumn{session.action_items}));
  return session;
}

TqResult<DiarizedSegment> row_to_segment(const Row& row) {
  DiarizedSegment segment;
  TQ_CHECK(row.read(segment.id, segment.speaker.speaker_id, segment.speaker.display_name, segment.speaker.is_local_user,
                    segment.source, segment.start_ms, segment.end_ms, segment.text, segment.confidence));
  return segment;
}

TqResult<void> upsert_session_row(Connection& db, const NotetakerSession& session) {
  constexpr std::string_view kSql = R"(
      INSERT INTO notetaker_sessions (id, title, started_at, started_at_epoch_ms, ended_at, tapped_process_name,
                                      summary_markdown, action_items_json)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
      ON CONFLICT(id) DO UPDATE SET title = ?2, started_at = ?3, started_at_epoch_ms = ?4, ended_at = ?5,
                                    tapped_process_name = ?6, summary_markdown = ?7, action_items_json = ?8)";
  return db.execute(kSql,
                    {session.id, session.title, session.started_at, session.started_at.epoch_ms(), session.ended_at,
                     session.tapped_process_name, session.summary_markdown, to_json(session.action_items)});
}

TqResult<void> upsert_segment_row(Connection& db, const NotetakerSession& session, const DiarizedSegment& segment) {
  constexpr std::string_view kSql = R"(
      INSERT INTO notetaker_segments (id, session_id, speaker_id, speaker_display_name, speaker_is_local_user, source,
                                      start_ms, end_ms, text, confidence, created_at_epoch_ms)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)
      ON CONFLICT(id) DO UPDATE SET session_id = ?2, speaker_id = ?3, speaker_display_name = ?4,
                                    speaker_is_local_user = ?5, source = ?6, start_ms = ?7, end_ms = ?8, text = ?9,
                                    confidence = ?10)";
  return db.execute(kSql, {segment.id, session.id, segment.speaker.speaker_id, segment.speaker.display_name,
                           segment.speaker.is_local_user, segment.source, segment.start_ms, segment.end_ms,
                           segment.text, segment.confidence, session.started_at.epoch_ms()});
}

/// Call it before the segment's row is written. Deleting by id scans the whole full-text table, under the write lock,
/// so that row is asked first whether there is anything to replace.
TqResult<void> upsert_fts_row(Connection& db, const Uuid& session_id, const DiarizedSegment& segment) {
  constexpr std::string_view kUnchanged =
      "SELECT session_id = ?2 AND speaker_display_name = ?3 AND text = ?4 FROM notetaker_segments WHERE id = ?1";
  constexpr std::string_view kInsert =
      "INSERT INTO notetaker_fts (segment_id, session_id, speaker_name, text) VALUES (?1, ?2, ?3, ?4)";
  const Parameters values{segment.id, session_id, segment.speaker.display_name, segment.text};
  TQ_TRY(const std::optional<bool> unchanged, db.query_optional(kUnchanged, values, first_column<bool>));
  if (unchanged == true) return {};
  if (unchanged.has_value()) TQ_CHECK(db.execute("DELETE FROM notetaker_fts WHERE segment_id = ?1", {segment.id}));
  return db.execute(kInsert, values);
}

TqResult<void> delete_fts_rows(Connection& db, const std::vector<Uuid>& session_ids) {
  TQ_TRY(const bool any_deleted,
         db.execute_changed("DELETE FROM notetaker_fts WHERE session_id IN (SELECT value FROM json_each(?1))",
                            {tq_storage::to_json(session_ids)}));
  if (!any_deleted) return {};
  // Until it is merged, the index only marks the words as deleted, and the transcript could be rebuilt from it.
  return db.execute("INSERT INTO notetaker_fts (notetaker_fts) VALUES ('optimize')");
}

TqResult<void> delete_vec_row(Connection& db, SqlValue segment_id) {
  return db.execute("DELETE FROM notetaker_vec WHERE segment_id = ?1", {std::move(segment_id)});
}

TqResult<void> delete_vec_rows(Connection& db, const Uuid& session_id) {
  TQ_TRY(const auto segment_ids,
         db.query("SELECT id FROM notetaker_segments WHERE session_id = ?1", {session_id}, first_column<std::string>));
  for (const std::string& segment_id : segment_ids) TQ_CHECK(delete_vec_row(db, segment_id));
  return {};
}

}  // namespace

TqResult<void> NotetakerRepo::upsert_session(Connection& db, const NotetakerSession& session) {
  TQ_TRY(auto transaction, db.begin_immediate());
  TQ_CHECK(upsert_session_row(db, session));
  for (const DiarizedSegment& segment : session.segments) {
    TQ_CHECK(upsert_fts_row(db, session.id, segment));
    TQ_CHECK(upsert_segment_row(db, session, segment));
  }
  return transaction.commit();
}

TqResult<std::vector<NotetakerSession>> NotetakerRepo::list_sessions(Connection& db, std::uint64_t limit,
                                                                     std::uint64_t offset) {
  if (limit == 0) return {};
  TQ_TRY(auto sessions, db.query(select_sessions("ORDER BY started_at_epoch_ms DESC LIMIT ?1 OFFSET ?2"),
                                 {limit, offset}, row_to_session_header));
  for (NotetakerSession& session : sessions) {
    TQ_TRY(session.segments, list_segments(db, session.id));
  }
  return sessions;
}

TqResult<std::optional<NotetakerSession>> NotetakerRepo::get_session(Connection& db, const Uuid& id) {
  TQ_TRY(auto session, db.query_optional(select_sessions("WHERE id = ?1"), {id}, row_to_session_header));
  if (!session) return std::nullopt;
  TQ_TRY(session->segments, list_segments(db, id));
  return session;
}

TqResult<std::vector<DiarizedSegment>> NotetakerRepo::list_segments(Connection& db, const Uuid& session_id) {
  // The order of a meeting in memory. Rows are inserted in that order, and a segment that comes later is inserted
  // later, so the rowid breaks a tie as arrival did; a VACUUM may renumber rowids, but keeps their order.
  constexpr std::string_view kSql = R"(
      SELECT id, speaker_id, speaker_display_name, speaker_is_local_user, source, start_ms, end_ms, text, confidence
      FROM notetaker_segments WHERE session_id = ?1
      ORDER BY start_ms ASC, end_ms ASC, speaker_is_local_user ASC, rowid ASC)";
  return db.query(kSql, {session_id}, row_to_segment);
}

TqResult<bool> NotetakerRepo::update_summary(Connection& db, const Uuid& session_id, std::string_view summary_markdown,
                                             const std::vector<std::string>& action_items) {
  return db.execute_changed("UPDATE notetaker_sessions SET summary_markdown = ?1, action_items_json = ?2 WHERE id = ?3",
                            {summary_markdown, to_json(action_items), session_id});
}

TqResult<bool> NotetakerRepo::delete_session(Connection& db, const Uuid& session_id) {
  TQ_TRY(auto transaction, db.begin_immediate());
  TQ_TRY(const auto deleted, delete_sessions_tx(db, {session_id}));
  TQ_CHECK(transaction.commit());
  return !deleted.empty();
}

TqResult<std::vector<Uuid>> delete_sessions_tx(Connection& db, const std::vector<Uuid>& session_ids) {
  if (session_ids.empty()) return {};
  // The foreign key takes the segments along, but does not reach the virtual tables.
  TQ_CHECK(delete_fts_rows(db, session_ids));
  std::vector<Uuid> deleted;
  for (const Uuid& id : session_ids) {
    TQ_CHECK(delete_vec_rows(db, id));
    TQ_TRY(const bool was_stored, db.execute_changed("DELETE FROM notetaker_sessions WHERE id = ?1", {id}));
    if (was_stored) deleted.push_back(id);
  }
  return deleted;
}

TqResult<void> NotetakerRepo::upsert_segment_embedding(Connection& db, const Uuid& session_id, const Uuid& segment_id,
                                                       std::span<const float> embedding) {
  TQ_TRY(std::string bytes, embedding_to_le_bytes(embedding));
  TQ_TRY(auto transaction, db.begin_immediate());
  // The meeting may have been deleted while it was being indexed, and nothing would ever remove the vector.
  TQ_TRY(const bool is_stored,
         db.query_value<bool>("SELECT count(*) FROM notetaker_segments WHERE id = ?1", {segment_id}));
  if (!is_stored) return {};
  TQ_CHECK(delete_vec_row(db, segment_id));
  TQ_CHECK(db.execute("INSERT INTO notetaker_vec (segment_id, session_id, embedding) VALUES (?1, ?2, ?3)",
                      {segment_id, session_id, Blob{std::move(bytes)}}));
  return transaction.commit();
}

}  // namespace tq_storage
