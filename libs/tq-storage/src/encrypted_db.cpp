#include "tq_storage/encrypted_db.hpp"

namespace tq_storage {

TqResult<EncryptedDb> EncryptedDb::open(const std::filesystem::path& path, const tq_types::EphemeralSecret& key) {
  TQ_TRY(StoragePool pool, StoragePool::open(path, key, kMaxConnections));
  EncryptedDb db{std::move(pool)};
  TQ_CHECK(db.migrate());
  return db;
}

TqResult<MigrationReport> EncryptedDb::migrate() const { return pool.with_conn(run_migrations); }

}  // namespace tq_storage
