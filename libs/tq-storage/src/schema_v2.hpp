#pragma once

namespace tq_storage {

/// Each meeting is a partition of the vector table, and sqlite-vec allocates a partition's chunk whole: at the default
/// 1,024 rows that is 1.5 MB for a meeting of any length. Sixteen rows hold a short meeting in 24 KB. The columns stay
/// as they were, so that every release of both programs reads the table.
inline constexpr const char* kSchemaV2 = R"sql(
CREATE TABLE notetaker_vec_rebuild AS SELECT segment_id, session_id, embedding FROM notetaker_vec;
DROP TABLE notetaker_vec;
CREATE VIRTUAL TABLE notetaker_vec USING vec0(
  segment_id TEXT PRIMARY KEY,
  session_id TEXT partition key,
  embedding float[384] distance_metric=cosine,
  chunk_size=16
);
INSERT INTO notetaker_vec (segment_id, session_id, embedding)
  SELECT segment_id, session_id, embedding FROM notetaker_vec_rebuild;
DROP TABLE notetaker_vec_rebuild;
)sql";

}  // namespace tq_storage
