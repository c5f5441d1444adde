#pragma once

#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>

#include "tq_storage/connection.hpp"
#include "tq_types/secret.hpp"

namespace tq_storage {

/// Refuses only an empty key.
TqResult<void> validate_secret(const tq_types::EphemeralSecret& key);

/// Gives every later connection of the process the vector extension, `../lib/quelvo/vec0.so` from the program. It is
/// tried once; every call returns that outcome.
TqResult<void> ensure_sqlite_vec_registered();

/// The connection set-up on which both programs agree: the key, foreign keys, a write-ahead log, a 5 s wait for locks
/// and the SQL function `unicode_lower`. No path gives a private database in memory. Deriving the key takes about
/// 165 ms. A wrong key or a damaged file leaves the database as it was.
TqResult<Connection> open_configured_connection(const std::optional<std::filesystem::path>& path,
                                                const tq_types::EphemeralSecret& key);

class StoragePoolInner;

/// A borrowed connection, which keeps its pool alive and returns to it when destroyed. Pass `*db` to a repository.
class PooledConnection {
 public:
  PooledConnection(PooledConnection&&) noexcept = default;
  ~PooledConnection();

  Connection& operator*() { return connection_; }
  Connection* operator->() { return &connection_; }

 private:
  friend class StoragePool;
  PooledConnection(std::shared_ptr<StoragePoolInner> pool, Connection connection);

  std::shared_ptr<StoragePoolInner> pool_;
  Connection connection_;
};

/// Keyed connections to one encrypted database. Copies share the pool; safe from any thread.
class StoragePool {
 public:
  /// Makes the folder and the file when they are missing, and opens one connection. It does not migrate.
  static TqResult<StoragePool> open(const std::filesystem::path& path, const tq_types::EphemeralSecret& key,
                                    std::size_t max_size);

  /// Opens a connection only when none is idle, and waits, without limit, when `max_size` are borrowed. So never ask
  /// for a second while holding one.
  TqResult<PooledConnection> get() const;

  /// Borrows a connection for the time of `body`, which returns a `TqResult`.
  template <std::invocable<Connection&> Body>
  std::invoke_result_t<Body, Connection&> with_conn(Body&& body) const {
    TQ_TRY(auto db, get());
    return body(*db);
  }

 private:
  explicit StoragePool(std::shared_ptr<StoragePoolInner> inner) : inner_(std::move(inner)) {}

  std::shared_ptr<StoragePoolInner> inner_;
};

}  // namespace tq_storage
