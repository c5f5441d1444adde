#include "tq_storage/row.hpp"

#include <format>

#include "database_error.hpp"

namespace tq_storage {
namespace {

std::unexpected<TqError> wrong_type(sqlite3_stmt* statement, int column, std::string_view expected) {
  const char* const name = sqlite3_column_name(statement, column);
  return database_error(std::format("column {} does not hold {}", name ? name : std::to_string(column), expected));
}

}  // namespace

bool Row::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

TqResult<std::string_view> Row::text(int column) const {
  if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) return wrong_type(statement_, column, "text");
  const auto* const bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (!bytes) return last_database_error(sqlite3_db_handle(statement_));
  return std::string_view(bytes, sqlite3_column_bytes(statement_, column));
}

TqResult<void> Row::read_column(int column, std::int64_t& target) const {
  if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) return wrong_type(statement_, column, "an integer");
  target = sqlite3_column_int64(statement_, column);
  return {};
}

TqResult<void> Row::read_column(int column, bool& target) const {
  std::int64_t stored = 0;
  TQ_CHECK(read_column(column, stored));
  target = stored != 0;
  return {};
}

TqResult<void> Row::read_column(int column, double& target) const {
  const int type = sqlite3_column_type(statement_, column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return wrong_type(statement_, column, "a number");
  target = sqlite3_column_double(statement_, column);
  return {};
}

TqResult<void> Row::read_column(int column, float& target) const {
  double stored = 0;
  TQ_CHECK(read_column(column, stored));
  target = static_cast<float>(stored);
  return {};
}

TqResult<void> Row::read_column(int column, std::string& target) const {
  TQ_TRY(target, text(column));
  return {};
}

TqResult<void> Row::read_column(int column, tq_base::Uuid& target) const {
  TQ_TRY(target, text(column).and_then(parse_stored_uuid));
  return {};
}

TqResult<void> Row::read_column(int column, tq_base::Timestamp& target) const {
  TQ_TRY(target, text(column).and_then(parse_stored_timestamp));
  return {};
}

}  // namespace tq_storage
