#pragma once

#include <cstdint>
#include <vector>

#include "tq_storage/connection.hpp"

namespace tq_storage {

struct MigrationReport {
  std::vector<std::uint32_t> applied;
  std::uint32_t from = 0;
  std::uint32_t to = 0;

  bool operator==(const MigrationReport&) const = default;
};

/// Applies each missing version whole or not at all. A database of a later release is accepted as it is.
TqResult<MigrationReport> run_migrations(Connection& db);

/// 0 for a database that was never migrated.
TqResult<std::uint32_t> current_schema_version(Connection& db);

}  // namespace tq_storage
