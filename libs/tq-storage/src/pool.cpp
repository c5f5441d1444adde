#include <algorithm>
#include <condition_variable>
#include <format>

#include "tq_base/guarded.hpp"
#include "tq_storage/db.hpp"

namespace tq_storage {

class StoragePoolInner {
 public:
  StoragePoolInner(std::filesystem::path path, const tq_types::EphemeralSecret& key, std::size_t max_size)
      : path_(std::move(path)), key_(key.expose()), max_size_(std::max<std::size_t>(max_size, 1)) {}

  TqResult<Connection> borrow() {
    if (auto idle = take_idle_or_reserve_place()) return std::move(*idle);
    // Outside the lock, so that deriving the key holds up no other borrower.
    auto opened = open_configured_connection(path_, key_);
    if (!opened) {
      --connections_.lock()->open_count;
      available_.notify_one();
    }
    return opened;
  }

  void give_back(Connection connection) {
    connections_.lock()->idle.push_back(std::move(connection));
    available_.notify_one();
  }

 private:
  struct Connections {
    /// The last returned goes out first: its page cache is the warmest.
    std::vector<Connection> idle;
    std::size_t open_count = 0;
  };

  std::optional<Connection> take_idle_or_reserve_place() {
    auto connections = connections_.lock();
    available_.wait(connections, [&] { return !connections->idle.empty() || connections->open_count < max_size_; });
    if (connections->idle.empty()) {
      ++connections->open_count;
      return std::nullopt;
    }
    Connection connection = std::move(connections->idle.back());
    connections->idle.pop_back();
    return connection;
  }

  const std::filesystem::path path_;
  const tq_types::EphemeralSecret key_;
  const std::size_t max_size_;
  tq_base::Guarded<Connections> connections_;
  std::condition_variable_any available_;
};

namespace {

TqResult<void> create_database_directory(const std::filesystem::path& folder) {
  std::error_code error;
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (!error) return {};
  return tq_types::fail(TqError::Storage,
                        std::format("failed to create database directory {}: {}", folder.string(), error.message()));
}

}  // namespace

PooledConnection::PooledConnection(std::shared_ptr<StoragePoolInner> pool, Connection connection)
    : pool_(std::move(pool)), connection_(std::move(connection)) {}

PooledConnection::~PooledConnection() {
  if (pool_) pool_->give_back(std::move(connection_));
}

TqResult<StoragePool> StoragePool::open(const std::filesystem::path& path, const tq_types::EphemeralSecret& key,
                                        std::size_t max_size) {
  TQ_CHECK(validate_secret(key));
  TQ_CHECK(ensure_sqlite_vec_registered());
  TQ_CHECK(create_database_directory(path.parent_path()));
  StoragePool pool(std::make_shared<StoragePoolInner>(path, key, max_size));
  // The first connection proves the key, and then waits for the first borrower.
  TQ_CHECK(pool.get());
  return pool;
}

TqResult<PooledConnection> StoragePool::get() const {
  TQ_TRY(Connection connection, inner_->borrow());
  return PooledConnection(inner_, std::move(connection));
}

}  // namespace tq_storage
