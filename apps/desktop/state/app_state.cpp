#include "state/app_state.hpp"

#include <algorithm>

#include "state/audit_log.hpp"
#include "state/llm_clients.hpp"
#include "state/provider_chain.hpp"
#include "tq_base/log.hpp"
#include "tq_storage/repos/settings.hpp"
#include "tq_types/identity.hpp"

namespace tq_desktop {

namespace keys = tq_storage::setting_keys;
using tq_base::to_json;
using tq_storage::SettingsRepo;
using tq_types::ProviderConfig;

TqResult<tq_types::AuditEvent> AppState::record_audit(tq_types::AuditAction action, std::string_view actor,
                                                      std::string_view metadata) {
  auto trail = audit_trail.lock();
  TQ_TRY(auto db, storage.get());
  TQ_TRY(auto event, append_sanitized(*db, action, actor, metadata, clock.now()));
  *trail = load_audit_trail(*db);
  return event;
}

void AppState::record_audit_or_log(tq_types::AuditAction action, std::string_view actor, std::string_view metadata) {
  if (const auto event = record_audit(action, actor, metadata); !event) {
    tq_base::log::error("tq_desktop::state", "audit event not stored", {{"error", event.error().to_string()}});
  }
}

void AppState::enforce_privacy_policy(const tq_types::PrivacyPolicyConfig& policy) {
  // In this order, so that a request that finds Hollin Mode off has its token before the switch is thrown.
  privacy_policy.replace(policy);
  hollin_switch.set(policy.air_gapped_local_only);
}

std::optional<ProviderConfig> AppState::find_provider(std::string_view id) const {
  const auto list = providers.lock();
  const auto found = std::ranges::find(*list, id, &ProviderConfig::id);
  return found == list->end() ? std::nullopt : std::optional(*found);
}

TqResult<void> AppState::rebuild_router() {
  // Of two rebuilds, the one that read the older settings must not finish last.
  const std::scoped_lock one_at_a_time(changing.router);
  TQ_TRY(const auto custom, load_custom_providers());
  auto configs = list_provider_configs(custom, byok_metadata.copy());
  router.replace(build_provider_chain(*this, configs));
  providers.replace(std::move(configs));
  return {};
}

TqResult<std::vector<ProviderConfig>> AppState::load_custom_providers() const {
  TQ_TRY(auto db, storage.get());
  TQ_TRY(auto stored, SettingsRepo::get_json<std::vector<ProviderConfig>>(*db, keys::kCustomProviders));
  return std::move(stored).value_or({});
}

TqResult<void> AppState::save_custom_providers(const std::vector<ProviderConfig>& custom) {
  TQ_CHECK(store_setting(keys::kCustomProviders, to_json(custom)));
  return rebuild_router();
}

TqResult<void> AppState::persist_provider_selection() const {
  return store_setting(keys::kProviderSelection, to_json(provider_selection.copy()));
}

TqResult<void> AppState::persist_byok_metadata() const {
  return store_setting(keys::kByokKeyMetadata, to_json(byok_metadata.copy()));
}

TqResult<void> AppState::persist_mcp_servers() const {
  return store_setting(keys::kMcpServers, to_json(mcp_servers.copy()));
}

TqResult<void> AppState::store_setting(std::string_view key, const Json& value) const {
  TQ_TRY(auto db, storage.get());
  return SettingsRepo::set_raw(*db, key, value.dump());
}

std::shared_ptr<const tq_types::LlmProvider> AppState::active_llm_provider() const {
  return std::make_shared<RoutedLlmProviderAdapter>(*this, provider_selection.copy().deep_llm_provider_id);
}

tq_types::SecurityContext own_window_context() {
  return {.bundle_id = std::string(tq_types::kBundleIdentifier),
          .app_name = "Quelvo",
          .app_category = tq_types::AppCategory::DocsNotes,
          .ax_role = "AXTextArea",
          .window_title = "Quelvo"};
}

}  // namespace tq_desktop
