#include "tq_storage/connection.hpp"

#include <algorithm>
#include <format>

#include "database_error.hpp"
#include "tq_base/overloaded.hpp"

namespace tq_storage {
namespace {

constexpr std::size_t kKeptStatements = 16;

/// Texts are not copied: `value` must outlive the binding.
int bind_value(sqlite3_stmt* statement, int number, const SqlValue& value) {
  return std::visit(
      tq_base::Overloaded{
          [&](std::monostate) { return sqlite3_bind_null(statement, number); },
          [&](std::int64_t integer) { return sqlite3_bind_int64(statement, number, integer); },
          [&](double real) { return sqlite3_bind_double(statement, number, real); },
          [&](const std::string& text) {
            return sqlite3_bind_text64(statement, number, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
          },
          [&](const Blob& blob) {
            return sqlite3_bind_blob64(statement, number, blob.bytes.data(), blob.bytes.size(), SQLITE_STATIC);
          },
      },
      value.stored);
}

TqResult<void> bind_all(sqlite3_stmt* statement, const Parameters& parameters) {
  // A parameter left unbound would silently be NULL.
  if (const int needed = sqlite3_bind_parameter_count(statement); std::cmp_not_equal(needed, parameters.size())) {
    return database_error(std::format("got {} parameters, needed {}", parameters.size(), needed));
  }
  for (int number = 1; const SqlValue& value : parameters) {
    if (bind_value(statement, number++, value) != SQLITE_OK) return last_database_error(sqlite3_db_handle(statement));
  }
  return {};
}

}  // namespace

Transaction::~Transaction() {
  // After some failures, such as a full disk, SQLite has rolled back by itself.
  if (db_ && !sqlite3_get_autocommit(db_->handle())) (void)db_->execute_batch("ROLLBACK");
}

TqResult<void> Transaction::commit() {
  TQ_CHECK(db_->execute_batch("COMMIT"));
  db_ = nullptr;
  return {};
}

void Connection::close(sqlite3* handle) { sqlite3_close_v2(handle); }

void Connection::finalize(sqlite3_stmt* statement) { sqlite3_finalize(statement); }

TqResult<Connection> Connection::open(const std::filesystem::path& path) {
  constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  sqlite3* handle = nullptr;
  const int status = sqlite3_open_v2(path.c_str(), &handle, kFlags, nullptr);
  Connection db(handle);
  if (status != SQLITE_OK) return database_error(std::format("{}: {}", sqlite3_errmsg(handle), path.string()));
  return db;
}

TqResult<void> Connection::execute(std::string_view sql, const Parameters& parameters) {
  return for_each_row(sql, parameters, [](const Row&) { return TqResult<void>(); });
}

TqResult<bool> Connection::execute_changed(std::string_view sql, const Parameters& parameters) {
  TQ_CHECK(execute(sql, parameters));
  return changed_rows() > 0;
}

std::uint64_t Connection::changed_rows() const { return static_cast<std::uint64_t>(sqlite3_changes64(handle())); }

TqResult<void> Connection::execute_batch(const char* sql) {
  if (sqlite3_exec(handle(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) return last_database_error(handle());
  return {};
}

TqResult<void> Connection::for_each_row(std::string_view sql, const Parameters& parameters,
                                        const std::function<TqResult<void>(const Row&)>& visit) {
  TQ_TRY(Statement statement, take_statement(sql));
  const tq_base::ScopeExit keep([&] { keep_statement(std::move(statement)); });
  TQ_CHECK(bind_all(statement.get(), parameters));
  int status = SQLITE_OK;
  while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) TQ_CHECK(visit(Row(statement.get())));
  if (status != SQLITE_DONE) return last_database_error(handle());
  return {};
}

TqResult<Transaction> Connection::begin_immediate() {
  TQ_CHECK(execute_batch("BEGIN IMMEDIATE"));
  return Transaction(*this);
}

TqResult<Connection::Statement> Connection::take_statement(std::string_view sql) {
  const auto kept = std::ranges::find(statements_, sql, [](const Statement& one) { return sqlite3_sql(one.get()); });
  if (kept != statements_.end()) {
    Statement statement = std::move(*kept);
    statements_.erase(kept);
    return statement;
  }
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(handle(), sql.data(), static_cast<int>(sql.size()), &prepared, nullptr) != SQLITE_OK) {
    return last_database_error(handle());
  }
  if (!prepared) return database_error("empty statement");
  return Statement(prepared);
}

void Connection::keep_statement(Statement statement) {
  sqlite3_reset(statement.get());
  sqlite3_clear_bindings(statement.get());
  if (statements_.size() == kKeptStatements) statements_.erase(statements_.begin());
  statements_.push_back(std::move(statement));
}

}  // namespace tq_storage
