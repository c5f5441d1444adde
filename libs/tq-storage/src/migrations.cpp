#include "tq_storage/migrations.hpp"

#include "schema_v1.hpp"
#include "schema_v2.hpp"
#include "tq_base/clock.hpp"

namespace tq_storage {
namespace {

struct Migration {
  std::uint32_t version;
  std::string_view description;
  const char* sql;
};

constexpr Migration kMigrations[] = {
    {1, "Initial SQLCipher schema with FTS5, sqlite-vec, audit chain, analytics, and settings", kSchemaV1},
    {2, "Vector chunks of 16 rows", kSchemaV2},
};

constexpr const char* kBookkeepingTable = R"sql(
CREATE TABLE IF NOT EXISTS schema_migrations (
  version INTEGER PRIMARY KEY,
  description TEXT NOT NULL,
  applied_at TEXT NOT NULL
))sql";

/// Harmless when the other program has just done the same.
TqResult<void> apply_migration(Connection& db, const Migration& migration) {
  TQ_TRY(auto transaction, db.begin_immediate());
  TQ_CHECK(db.execute_batch(migration.sql));
  TQ_CHECK(db.execute("INSERT OR IGNORE INTO schema_migrations (version, description, applied_at) VALUES (?1, ?2, ?3)",
                      {migration.version, migration.description, tq_base::system_clock().now()}));
  return transaction.commit();
}

}  // namespace

TqResult<std::uint32_t> current_schema_version(Connection& db) {
  TQ_TRY(
      const bool has_bookkeeping,
      db.query_value<bool>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'"));
  if (!has_bookkeeping) return 0;
  return db.query_value<std::uint32_t>("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
}

TqResult<MigrationReport> run_migrations(Connection& db) {
  TQ_CHECK(db.execute_batch(kBookkeepingTable));
  MigrationReport report;
  TQ_TRY(report.from, current_schema_version(db));
  for (const Migration& migration : kMigrations) {
    if (migration.version <= report.from) continue;
    TQ_CHECK(apply_migration(db, migration));
    report.applied.push_back(migration.version);
  }
  TQ_TRY(report.to, current_schema_version(db));
  return report;
}

}  // namespace tq_storage
