#include "commands/dashboard.hpp"

#include "state/llm_clients.hpp"
#include "state/speech_engine.hpp"
#include "state/workspace.hpp"
#include "tq_base/environment.hpp"
#include "tq_mcp/registry.hpp"
#include "tq_storage/repos/analytics.hpp"

namespace tq_desktop {
namespace {

constexpr std::size_t kRecentDays = 14;

struct Health {
  std::string status = "ok";
  std::string version{tq_base::product_version()};

  TQ_JSON_RECORD(Health, status, version)
};

struct DashboardSnapshot {
  std::string app_version;
  tq_types::PrivacyPolicyConfig privacy_policy;
  std::string active_stt_label, active_fast_llm_label, active_deep_llm_label;
  tq_types::AnalyticsSnapshot analytics;
  tq_types::LiveContextInspection last_inspection;
  tq_types::HotkeyConfig hotkey;
  tq_types::AudioCaptureConfig audio_capture;
  tq_types::LanguageConfig language;
  bool launch_at_login = false;
  bool start_in_tray = false;
  std::size_t pending_mcp_approvals_count = 0;
  std::optional<WorkspaceIndexSummary> workspace_index;

  TQ_JSON_RECORD(DashboardSnapshot, app_version, privacy_policy, active_stt_label, active_fast_llm_label,
                 active_deep_llm_label, analytics, last_inspection, hotkey, audio_capture, language, launch_at_login,
                 start_in_tray, pending_mcp_approvals_count, workspace_index)
};

Health get_health_impl() { return {}; }

std::string label_of_model(const AppState& state, const std::string& selected_id) {
  const std::string id = StateLlmClient(state, selected_id).id();
  const auto provider = state.find_provider(id);
  return provider ? provider->display_name : id + " (unavailable)";
}

TqResult<DashboardSnapshot> get_dashboard_snapshot_impl(AppState& state, const AutostartManager& autostart) {
  TQ_TRY(auto analytics, state.storage.with_conn([&](auto& db) {
    return tq_storage::AnalyticsRepo::compute_analytics_snapshot(db, state.clock.now().utc_date(), kRecentDays);
  }));
  const ProviderSelection selection = state.provider_selection.copy();
  return DashboardSnapshot{
      .app_version = std::string(tq_base::product_version()),
      .privacy_policy = state.privacy_policy.copy(),
      .active_stt_label = resolve_stt_backend(state).label,
      .active_fast_llm_label = label_of_model(state, selection.fast_llm_provider_id),
      .active_deep_llm_label = label_of_model(state, selection.deep_llm_provider_id),
      .analytics = std::move(analytics),
      .last_inspection = state.last_inspection.copy(),
      .hotkey = state.hotkey_config.copy(),
      .audio_capture = state.audio_capture_config.copy(),
      .language = state.language_config.copy(),
      .launch_at_login = autostart.is_enabled().value_or(false),
      .start_in_tray = state.start_in_tray.copy(),
      .pending_mcp_approvals_count = state.mcp_registry->pending_approvals().size(),
      .workspace_index = state.workspace_index.copy().transform(WorkspaceIndexSummary::from_cached)};
}

}  // namespace

void add_dashboard_commands(Dispatcher& dispatcher, AppState& state, const AutostartManager& autostart) {
  dispatcher.with().add("get_health", get_health_impl);
  dispatcher.with(state, autostart).add("get_dashboard_snapshot", get_dashboard_snapshot_impl);
}

}  // namespace tq_desktop
