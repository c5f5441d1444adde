#include "database_error.hpp"
#include "tq_base/unicode.hpp"
#include "tq_storage/db.hpp"

namespace tq_storage {
namespace {

using tq_types::EphemeralSecret;
using tq_types::fail;

constexpr const char* kInMemory = ":memory:";
constexpr int kBusyTimeoutMs = 5000;
constexpr const char* kSettings =
    "PRAGMA foreign_keys = ON;\n"
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n"
    "PRAGMA busy_timeout = 5000;";

/// Plain SQLite exports the same symbols, ignores the key and would write everything in the clear. Asked in memory, so
/// that a refusal leaves no file.
TqResult<void> require_sqlcipher() {
  TQ_TRY(Connection db, Connection::open(kInMemory));
  TQ_TRY(const auto version, db.query_optional("PRAGMA cipher_version", {}, first_column<std::string>));
  if (!version) return fail(TqError::Storage, "refusing to open the database: the linked SQLite is not SQLCipher");
  return {};
}

TqResult<void> apply_key(Connection& db, const EphemeralSecret& key) {
  tq_base::WipedVector<char> statement;
  statement.append_range(std::string_view("PRAGMA key = '"));
  for (const char c : key.expose()) statement.insert(statement.end(), c == '\'' ? 2 : 1, c);
  statement.insert(statement.end(), {'\'', ';', '\0'});
  // SQLite's own message could quote the key.
  if (!db.execute_batch(statement.data())) return fail(TqError::Storage, "failed to apply SQLCipher PRAGMA key");
  return {};
}

void set_checkpoint_on_close(Connection& db, bool enabled) {
  sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, enabled ? 0 : 1, nullptr);
}

bool has_write_ahead_log(const Connection& db) {
  const std::string file = sqlite3_db_filename(db.handle(), "main");
  std::error_code ignored;
  return !file.empty() && std::filesystem::exists(file + "-wal", ignored);
}

TqResult<void> probe_key(Connection& db) {
  // A connection that cannot read the file must not fold a crashed writer's log into it when it closes.
  set_checkpoint_on_close(db, !has_write_ahead_log(db));
  if (!db.execute_batch("SELECT count(*) FROM sqlite_master")) {
    return fail(TqError::Storage, std::string("failed to unlock SQLCipher database (wrong key or corrupt file): ") +
                                      sqlite3_errmsg(db.handle()));
  }
  set_checkpoint_on_close(db, true);
  return {};
}

void unicode_lower(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
  const auto* const text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  if (!text) return sqlite3_result_null(context);
  const std::string lowered = tq_base::to_lowercase(std::string_view(text, sqlite3_value_bytes(arguments[0])));
  sqlite3_result_text64(context, lowered.data(), lowered.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

/// Under a name of its own: an index depends on LOWER folding only ASCII.
TqResult<void> register_unicode_lower(Connection& db) {
  const int status = sqlite3_create_function(db.handle(), "unicode_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                             nullptr, unicode_lower, nullptr, nullptr);
  if (status != SQLITE_OK) return last_database_error(db.handle());
  return {};
}

}  // namespace

TqResult<void> validate_secret(const EphemeralSecret& key) {
  if (key.expose().empty()) return fail(TqError::Storage, "encryption key must not be empty");
  return {};
}

TqResult<Connection> open_configured_connection(const std::optional<std::filesystem::path>& path,
                                                const EphemeralSecret& key) {
  TQ_CHECK(require_sqlcipher());
  TQ_TRY(Connection db, Connection::open(path.value_or(kInMemory)));
  // Before the probe, which would otherwise take the other program's lock for a wrong key.
  sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
  TQ_CHECK(apply_key(db, key));
  TQ_CHECK(probe_key(db));
  TQ_CHECK(db.execute_batch(kSettings));
  TQ_CHECK(register_unicode_lower(db));
  return db;
}

}  // namespace tq_storage
