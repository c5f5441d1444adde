#pragma once

#include "tq_storage/db.hpp"
#include "tq_storage/migrations.hpp"

namespace tq_storage {

/// An opened and migrated database.
struct EncryptedDb {
  static constexpr std::size_t kMaxConnections = 4;

  StoragePool pool;

  /// Like `StoragePool::open`, it makes a file that is missing.
  static TqResult<EncryptedDb> open(const std::filesystem::path& path, const tq_types::EphemeralSecret& key);
  TqResult<MigrationReport> migrate() const;
};

}  // namespace tq_storage
