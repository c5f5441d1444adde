#pragma once

#include <cstddef>

#include "tq_storage/connection.hpp"
#include "tq_types/analytics.hpp"
#include "tq_types/dictation.hpp"

namespace tq_storage {

/// Usage, summed by UTC day.
struct AnalyticsRepo {
  static TqResult<void> record_dictation(Connection& db, const tq_types::DictationRecord& record);
  /// `today` is a UTC date, as the stored days are. A streak that ended yesterday is still current.
  static TqResult<tq_types::AnalyticsSnapshot> compute_analytics_snapshot(Connection& db, tq_base::Date today,
                                                                          std::size_t recent_days);
};

}  // namespace tq_storage
