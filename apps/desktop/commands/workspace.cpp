#include "commands/workspace.hpp"

#include "state/workspace.hpp"
#include "tq_base/unicode.hpp"
#include "tq_storage/repos/analytics.hpp"

namespace tq_desktop {
namespace {

constexpr std::size_t kRecentDays = 30;

CommandResult<WorkspaceIndexSummary> index_workspace_repo_impl(AppState& state, const std::string& workspace_root) {
  if (tq_base::is_blank(workspace_root)) return refuse("workspace_root must not be empty");
  TQ_TRY(const auto cached, index_and_cache_workspace(state, tq_base::trim(workspace_root)));
  return WorkspaceIndexSummary::from_cached(cached);
}

TqResult<tq_types::AnalyticsSnapshot> get_analytics_snapshot_impl(AppState& state) {
  TQ_TRY(auto db, state.storage.get());
  return tq_storage::AnalyticsRepo::compute_analytics_snapshot(*db, state.clock.now().utc_date(), kRecentDays);
}

}  // namespace

void add_workspace_commands(Dispatcher& dispatcher, AppState& state) {
  dispatcher.with(state)
      .add("index_workspace_repo", index_workspace_repo_impl, "workspace_root")
      .add("get_analytics_snapshot", get_analytics_snapshot_impl);
}

}  // namespace tq_desktop
