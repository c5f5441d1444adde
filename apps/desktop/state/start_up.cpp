#include "state/start_up.hpp"

#include "state/audit_log.hpp"
#include "state/default_tones.hpp"
#include "state/hardware.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/log.hpp"
#include "tq_mcp/registry.hpp"
#include "tq_models/catalog.hpp"
#include "tq_security/context_guard.hpp"
#include "tq_security/db_key.hpp"
#include "tq_security/sealed_vault.hpp"
#include "tq_storage/migrations.hpp"
#include "tq_storage/repos/settings.hpp"
#include "tq_types/identity.hpp"

namespace tq_desktop {
namespace {

namespace keys = tq_storage::setting_keys;
using tq_storage::Connection;

constexpr std::string_view kLogTarget = "tq_desktop::state";
constexpr std::size_t kMaxConnections = 4;

template <class T>
TqResult<void> load_setting(Connection& db, std::string_view key, tq_base::Guarded<T>& setting, T initial = {}) {
  TQ_TRY(auto stored, tq_storage::SettingsRepo::get_json<T>(db, key));
  setting.replace(std::move(stored).value_or(std::move(initial)));
  return {};
}

TqResult<void> load_stored_state(AppState& state) {
  TQ_TRY(auto db, state.storage.get());
  TQ_CHECK(tq_storage::run_migrations(*db));
  TQ_CHECK(seed_default_tone_profiles(*db));
  TQ_CHECK(load_setting(*db, keys::kPrivacyPolicy, state.privacy_policy));
  state.hollin_switch.set(state.hollin_mode());
  TQ_CHECK(load_setting(*db, keys::kProviderSelection, state.provider_selection));
  TQ_CHECK(load_setting(*db, keys::kByokKeyMetadata, state.byok_metadata));
  TQ_CHECK(load_setting(*db, keys::kMcpServers, state.mcp_servers));
  TQ_CHECK(load_setting(*db, keys::kHotkeyConfig, state.hotkey_config, {.shortcut = "Control+Shift+Space"}));
  TQ_CHECK(load_setting(*db, keys::kAudioCaptureConfig, state.audio_capture_config));
  TQ_CHECK(load_setting(*db, keys::kLanguageConfig, state.language_config));
  TQ_CHECK(load_setting(*db, keys::kToneDropTrailingPeriod, state.tone_trailing_period_overrides));
  TQ_CHECK(load_setting(*db, keys::kStartInTray, state.start_in_tray));
  state.audit_trail.replace(load_audit_trail(*db));
  return {};
}

void register_mcp_servers(AppState& state) {
  state.mcp_registry = std::make_shared<tq_mcp::McpClientRegistry>(state.privacy_policy.copy());
  for (const auto& server : state.mcp_servers.copy()) {
    if (const auto registered = state.mcp_registry->register_server(server); !registered) {
      tq_base::log::warn(kLogTarget, "skipped invalid stored MCP server",
                         {{"server_id", server.id}, {"error", registered.error().to_string()}});
    }
  }
}

}  // namespace

TqResult<std::unique_ptr<AppState>> AppState::init(const StateOptions& options) {
  TQ_TRY(auto access, tq_security::provision_database(options.data_dir / tq_types::kDatabaseFileName,
                                                      *options.key_store, *options.keychain));
  TQ_TRY(auto storage, tq_storage::StoragePool::open(access.path, access.key, kMaxConnections));
  TQ_TRY(auto models, tq_models::ModelRegistry::open(access.path.parent_path() / "models_registry"));

  std::unique_ptr<AppState> state(new AppState{
      .throw_away_folder = std::move(access.throw_away_folder),
      .db_path = access.path,
      .storage = std::move(storage),
      .key_store = options.key_store,
      .bridge = options.bridge,
      .clock = *options.clock,
      .hardware = measure_hardware(access.path.parent_path()),
      .model_catalog = tq_models::catalog::default_catalog(),
      .model_registry = Guarded<tq_models::ModelRegistry>(std::move(models)),
  });
  TQ_CHECK(load_stored_state(*state));
  TQ_CHECK(state->rebuild_router());
  register_mcp_servers(*state);
  state->last_inspection.replace(
      tq_security::enforce_context_guard(own_window_context(), state->privacy_policy.copy(), {}, {}, {}, state->clock)
          .inspection);
  return state;
}

TqResult<std::filesystem::path> application_data_dir() {
  const std::filesystem::path data_home = tq_base::environment_variable("XDG_DATA_HOME").value_or("");
  if (data_home.is_absolute()) return data_home / tq_types::kBundleIdentifier;
  const std::filesystem::path home = tq_base::environment_variable("HOME").value_or("");
  if (!home.is_absolute()) return fail(TqError::Storage, "there is no folder for the data, as HOME is not set");
  return home / ".local/share" / tq_types::kBundleIdentifier;
}

TqResult<std::unique_ptr<AppState>> open_app_state(StateOptions options) {
  auto with_vault =
      tq_security::LocalSealedVault::open(options.data_dir / tq_security::kVaultFileName).and_then([&](auto vault) {
        options.key_store = std::move(vault);
        return AppState::init(options);
      });
  if (with_vault) return with_vault;

  tq_base::log::warn(kLogTarget, "OS Keychain initialization failed; falling back to ephemeral in-memory keystore",
                     {{"error", with_vault.error().to_string()}});
  options.key_store = std::make_shared<tq_security::MemoryKeyStore>();
  auto in_memory = AppState::init(options);
  return in_memory ? std::move(in_memory) : std::move(with_vault);
}

std::optional<std::string> start_up_warning(const AppState& state) {
  if (state.key_store->is_persistent()) return std::nullopt;
  if (state.throw_away_folder) {
    return "Quelvo could not open its key vault, so nothing will be kept: history, meetings, settings and keys are "
           "gone when you quit.";
  }
  return "Quelvo could not open its key vault. Your stored API keys are out of reach, and new ones will not be kept.";
}

}  // namespace tq_desktop
