#include <cmath>
#include <format>

#include "fixture.hpp"
#include "tq_storage/migrations.hpp"

namespace tq_storage {
namespace {

using Sql = DatabaseTest;
using Migrations = DatabaseTest;

TEST_F(Sql, ValuesComeBackAsTheyWereBound) {
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(must(db.query_value<std::string>("SELECT ?1", {with_nul})), with_nul);
  EXPECT_EQ(must(db.query_value<std::string>("SELECT ?1", {std::string_view()})), "");
  EXPECT_EQ(must(db.query_value<std::string>("SELECT ?1", {kNoon})), "2025-06-05T12:00:00.123456789+00:00");
  EXPECT_EQ(must(db.query_value<std::int64_t>("SELECT ?1", {UINT64_MAX})), INT64_MAX);
  EXPECT_EQ(must(db.query_value<std::uint32_t>("SELECT -5")), 0);
  EXPECT_EQ(must(db.query_value<tq_base::Timestamp>("SELECT '2025-06-05T14:00:00.123456789+02:00'")), kNoon);
}

TEST_F(Sql, WhatDoesNotReadBackIsAnError) {
  const std::pair<std::string, std::string> cases[] = {
      {error_text(db.query_value<Uuid>("SELECT 'x'")), "invalid stored UUID 'x': "},
      {error_text(db.query_value<tq_base::Timestamp>("SELECT 'x'")), "invalid stored RFC3339 timestamp 'x': "},
      {error_text(db.query_value<DictationMode>("SELECT 'Dictate'")), "invalid stored enum value 'Dictate': "},
      {error_text(from_json<bool>("true x")), "invalid stored JSON: "},
      {error_text(db.query_value<std::string>("SELECT NULL AS c")), "database error: column c does not hold text"},
      {error_text(db.query_value<bool>("SELECT '1' AS c")), "database error: column c does not hold an integer"},
      {error_text(db.execute("SELECT ?1, ?2", {1})), "database error: got 1 parameters, needed 2"},
      {error_text(db.execute("SELECT * FROM nothing_here")), "database error: no such table: nothing_here"},
  };
  for (const auto& [error, start] : cases) EXPECT_THAT(error, StartsWith("storage error: " + start));
}

TEST_F(Sql, AStatementCanRunInsideItselfAndBeyondTheCache) {
  const char* const sql = "SELECT 1 UNION ALL SELECT 2";
  int outer_rows = 0;
  must(db.execute(sql));
  must(db.for_each_row(sql, {}, [&](const Row&) {
    ++outer_rows;
    for (int other = 0; other < 20; ++other) must(db.execute("SELECT " + std::to_string(other)));
    return db.execute(sql);
  }));
  EXPECT_EQ(outer_rows, 2);
}

TEST(Embedding, IsExactly384FiniteLittleEndianFloats) {
  std::vector<float> values(384);
  values[1] = 1;
  EXPECT_EQ(must(embedding_to_le_bytes(values)), std::string(6, '\0') + "\x80\x3f" + std::string(1528, '\0'));
  values[4] = NAN;
  EXPECT_EQ(embedding_to_le_bytes(values).error(),
            TqError(TqError::Validation, "embedding contains non-finite float at index 4"));
  values.pop_back();
  EXPECT_EQ(embedding_to_le_bytes(values).error(),
            TqError(TqError::Validation, "embedding dimension mismatch: got 383, expected 384"));
}

TEST_F(Migrations, CreateTheSchemaOnceAndAcceptALaterOne) {
  Connection fresh = must(open_configured_connection(std::nullopt, test_key()));
  EXPECT_EQ(must(current_schema_version(fresh)), 0);
  EXPECT_EQ(must(run_migrations(fresh)), (MigrationReport{.applied = {1, 2}, .from = 0, .to = 2}));
  EXPECT_EQ(count_rows(fresh, "sqlite_master WHERE name GLOB 'idx_*'"), 9);
  EXPECT_EQ(must(run_migrations(fresh)), (MigrationReport{.from = 2, .to = 2}));

  must(fresh.execute("UPDATE schema_migrations SET version = 3 WHERE version = 2"));
  EXPECT_EQ(must(run_migrations(fresh)), (MigrationReport{.from = 3, .to = 3}));
}

TEST_F(Migrations, RebuildAnOldVectorTableInSmallChunksKeepingEveryVector) {
  must(db.execute_batch(R"(
      DELETE FROM schema_migrations WHERE version = 2;
      DROP TABLE notetaker_vec;
      CREATE VIRTUAL TABLE notetaker_vec USING vec0(
        segment_id TEXT PRIMARY KEY, session_id TEXT partition key, embedding float[384] distance_metric=cosine);)"));
  for (const std::size_t axis : {0, 1, 2}) {
    must(db.execute("INSERT INTO notetaker_vec (segment_id, session_id, embedding) VALUES (?1, ?2, ?3)",
                    {std::format("segment {}", axis), axis == 2 ? "other" : "meeting",
                     Blob{must(embedding_to_le_bytes(embedding_along(axis)))}}));
  }
  EXPECT_THAT(must(run_migrations(db)).applied, ElementsAre(2));

  EXPECT_THAT(select_texts(db, "SELECT sql FROM sqlite_master WHERE name = 'notetaker_vec'").at(0),
              HasSubstr("chunk_size=16"));
  EXPECT_THAT(select_texts(db, R"(SELECT segment_id || ' ' || distance FROM notetaker_vec
                                  WHERE embedding MATCH ?1 AND k = 5 AND session_id = 'meeting' ORDER BY distance)",
                           {Blob{must(embedding_to_le_bytes(embedding_along(1)))}}),
              ElementsAre("segment 1 0.0", "segment 0 1.0"));
  EXPECT_EQ(count_rows(db, "notetaker_vec"), 3);
}

TEST_F(Migrations, CompleteAPartialSchemaWholeOrNotAtAll) {
  must(db.execute_batch(R"(
      INSERT INTO app_settings VALUES ('kept', '1', '');
      DELETE FROM schema_migrations;
      DROP TABLE snippets;
      CREATE TRIGGER refuse BEFORE INSERT ON schema_migrations BEGIN SELECT RAISE(ABORT, 'refused'); END)"));
  EXPECT_EQ(error_text(run_migrations(db)), "storage error: database error: refused");
  EXPECT_EQ(count_rows(db, "sqlite_master WHERE name = 'snippets'"), 0);

  must(db.execute("DROP TRIGGER refuse"));
  EXPECT_THAT(must(run_migrations(db)).applied, ElementsAre(1, 2));
  EXPECT_EQ(count_rows(db, "snippets"), 0);
  EXPECT_EQ(count_rows(db, "app_settings"), 1);
}

}  // namespace
}  // namespace tq_storage
