#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tq_base/owned.hpp"
#include "tq_storage/row.hpp"
#include "tq_storage/sql_value.hpp"

struct sqlite3;

namespace tq_storage {

class Connection;

/// Rolls back when destroyed, unless it was committed. It must not outlive its connection.
class [[nodiscard]] Transaction {
 public:
  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  ~Transaction();

  TqResult<void> commit();

 private:
  friend Connection;
  explicit Transaction(Connection& db) : db_(&db) {}

  Connection* db_;
};

/// One open database, for one thread at a time. A failure of SQL reads "database error: …".
///
///     TQ_TRY(auto ids, db.query("SELECT id FROM snippets WHERE enabled = ?1", {true}, first_column<Uuid>));
class Connection {
 public:
  template <class T>
  using RowMapper = TqResult<T> (*)(const Row&);

  /// Read-write, and created when missing. It has no key yet: see `open_configured_connection`.
  static TqResult<Connection> open(const std::filesystem::path& path);

  /// Runs one statement.
  TqResult<void> execute(std::string_view sql, const Parameters& parameters = {});
  /// Runs an INSERT, UPDATE or DELETE, and tells whether it met any row.
  TqResult<bool> execute_changed(std::string_view sql, const Parameters& parameters);
  /// How many rows the last of those changed, not counting cascades.
  std::uint64_t changed_rows() const;
  /// Runs several statements, and keeps no copy of their text.
  TqResult<void> execute_batch(const char* sql);

  /// Stops at the first failure. `visit` may run further statements.
  TqResult<void> for_each_row(std::string_view sql, const Parameters& parameters,
                              const std::function<TqResult<void>(const Row&)>& visit);

  /// Every row, or the first failure.
  template <class T>
  TqResult<std::vector<T>> query(std::string_view sql, const Parameters& parameters, RowMapper<T> map) {
    std::vector<T> values;
    TQ_CHECK(for_each_row(sql, parameters, [&](const Row& row) {
      return map(row).transform([&](T&& value) { values.push_back(std::move(value)); });
    }));
    return values;
  }

  /// For a statement that gives at most one row.
  template <class T>
  TqResult<std::optional<T>> query_optional(std::string_view sql, const Parameters& parameters, RowMapper<T> map) {
    TQ_TRY(auto values, query(sql, parameters, map));
    if (values.empty()) return std::nullopt;
    return std::move(values.front());
  }

  /// For a statement that always gives one value, such as a count.
  template <class T>
  TqResult<T> query_value(std::string_view sql, const Parameters& parameters = {}) {
    TQ_TRY(auto values, query(sql, parameters, first_column<T>));
    if (values.empty()) return std::unexpected(StorageError{StorageError::Database, "query returned no rows"});
    return std::move(values.front());
  }

  /// Waits for the write lock first. A transaction that took it later would fail at once if another writer got in.
  TqResult<Transaction> begin_immediate();

  sqlite3* handle() const { return handle_.get(); }

 private:
  static void close(sqlite3* handle);
  static void finalize(sqlite3_stmt* statement);
  using Statement = tq_base::Owned<sqlite3_stmt, finalize>;

  explicit Connection(sqlite3* handle) : handle_(handle) {}
  TqResult<Statement> take_statement(std::string_view sql);
  void keep_statement(Statement statement);

  tq_base::Owned<sqlite3, close> handle_;
  /// Prepared and not in use, the most recently used last.
  std::vector<Statement> statements_;
};

}  // namespace tq_storage
