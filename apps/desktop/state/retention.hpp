#pragma once

#include <chrono>
#include <thread>

#include "state/app_state.hpp"
#include "tq_storage/retention.hpp"

namespace tq_desktop {

/// The engine for the retention policy as it is now.
tq_storage::RetentionEngine retention_engine(const AppState& state);

/// Applies the retention policy to dictations and meetings, in the database and in memory, and audits that. Gives how
/// many went.
TqResult<std::uint64_t> purge_expired(AppState& state);

/// Keeps the promise of the 24-hour policy: purges at once, and then after every `interval` while the thread lives.
/// A purge that finds nothing leaves no audit event.
[[nodiscard]] std::jthread start_automatic_purge(AppState& state, std::chrono::milliseconds interval);

}  // namespace tq_desktop
