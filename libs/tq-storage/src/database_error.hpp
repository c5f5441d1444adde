#pragma once

#include <sqlite3.h>

#include "tq_storage/error.hpp"

namespace tq_storage {

inline std::unexpected<TqError> database_error(std::string message) {
  return std::unexpected<TqError>(StorageError{StorageError::Database, std::move(message)});
}

/// What last went wrong on the connection.
inline std::unexpected<TqError> last_database_error(sqlite3* handle) { return database_error(sqlite3_errmsg(handle)); }

}  // namespace tq_storage
