#include <gmock/gmock.h>

#include "peer.hpp"
#include "tq_base/clock.hpp"
#include "tq_storage/encrypted_db.hpp"
#include "tq_storage/repos/notetaker.hpp"

namespace tarnwick_mcp {
namespace {

using testing::HasSubstr;

constexpr std::string_view kKey = "the key";

/// As an earlier release left it: schema version 1, and the vector table in sqlite-vec's default chunks.
void write_old_database(const std::filesystem::path& path) {
  const tq_storage::StoragePool pool = must(tq_storage::EncryptedDb::open(path, tq_types::EphemeralSecret(kKey))).pool;
  auto db = must(pool.get());
  must(db->execute_batch(R"(
      DELETE FROM schema_migrations WHERE version > 1;
      DROP TABLE notetaker_vec;
      CREATE VIRTUAL TABLE notetaker_vec USING vec0(
        segment_id TEXT PRIMARY KEY, session_id TEXT partition key, embedding float[384] distance_metric=cosine);)"));
  const tq_types::NotetakerSession session{
      .id = tq_base::Uuid::random(),
      .title = "Planning",
      .started_at = tq_base::system_clock().now(),
      .segments = {{.id = tq_base::Uuid::random(), .speaker = {.display_name = "Ana"}, .text = "the glacier budget"}}};
  must(tq_storage::NotetakerRepo::upsert_session(*db, session));
  std::vector<float> embedding(tq_storage::kEmbeddingDimensions);
  embedding[7] = 1;
  must(tq_storage::NotetakerRepo::upsert_segment_embedding(*db, session.id, session.segments[0].id, embedding));
}

TEST(OldDatabase, IsSearchedAndItsVectorsMoveToSmallChunks) {
  const tq_test::TempDir dir;
  write_old_database(dir / "quelvo.db");
  tq_base::Command command = server_command({"--db-path", (dir / "quelvo.db").string()});
  command.environment["TARNWICK_DB_KEY"] = std::string(kKey);
  Peer server(command);
  server.ask(initialize_request());
  const Json found = server.ask(request("tools/call", R"({"name":"search_notes","arguments":{"query":"glacier"}})"));
  EXPECT_THAT(found.dump(), HasSubstr("the glacier budget"));

  const tq_storage::StoragePool pool =
      must(tq_storage::StoragePool::open(dir / "quelvo.db", tq_types::EphemeralSecret(kKey), 1));
  auto db = must(pool.get());
  EXPECT_THAT(must(db->query_value<std::string>("SELECT sql FROM sqlite_master WHERE name = 'notetaker_vec'")),
              HasSubstr("chunk_size=16"));
  EXPECT_EQ(must(db->query_value<std::uint64_t>("SELECT count(*) FROM notetaker_vec")), 1u);
}

}  // namespace
}  // namespace tarnwick_mcp
