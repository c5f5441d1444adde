#pragma once

#include <string_view>
#include <vector>

#include "tq_base/clock.hpp"
#include "tq_storage/connection.hpp"
#include "tq_types/audit.hpp"

namespace tq_storage {

/// The stored hash chain. It neither verifies nor repairs.
struct AuditRepo {
  /// Links a new event to the newest, under the write lock. The texts are stored as given: sanitize them first.
  static TqResult<tq_types::AuditEvent> append(Connection& db, tq_types::AuditAction action, std::string_view actor,
                                               std::string_view metadata_summary,
                                               tq_base::Timestamp now = tq_base::system_clock().now());
  /// Newest first.
  static TqResult<std::vector<tq_types::AuditEvent>> list_recent(Connection& db, std::uint64_t limit);
  /// Oldest first.
  static TqResult<std::vector<tq_types::AuditEvent>> list_all(Connection& db);
};

}  // namespace tq_storage
