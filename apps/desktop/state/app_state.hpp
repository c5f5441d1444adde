#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>

#include "state/hollin_switch.hpp"
#include "state/provider_settings.hpp"
#include "state/vocabulary.hpp"
#include "tq_base/clock.hpp"
#include "tq_base/files.hpp"
#include "tq_base/guarded.hpp"
#include "tq_llm/registry.hpp"
#include "tq_mcp/server_config.hpp"
#include "tq_models/registry.hpp"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_security/audit.hpp"
#include "tq_security/key_store.hpp"
#include "tq_storage/db.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_types/notetaker.hpp"

namespace tq_context {
struct RepoIndex;
}
namespace tq_mcp {
class McpClientRegistry;
}

namespace tq_desktop {

struct CachedRepoIndex {
  std::shared_ptr<const tq_context::RepoIndex> index;
  tq_base::Timestamp indexed_at;
};

/// What `AppState::init` starts from.
struct StateOptions {
  std::filesystem::path data_dir;
  /// Holds the database key and the API keys.
  std::shared_ptr<tq_security::KeyStore> key_store;
  /// Where an older installation kept the database key.
  std::shared_ptr<const tq_security::KeyStore> keychain;
  std::shared_ptr<tq_os_bridge::DesktopOsBridge> bridge;
  tq_base::Clock* clock = &tq_base::system_clock();
};

/// The one state of the application, which outlives every command. Each changing part has a lock of its own; take one
/// at a time, and hold none across the network, a model or the database.
struct AppState {
  template <class T>
  using Guarded = tq_base::Guarded<T>;

  /// Opens the database and loads the settings. A failure harms no file.
  static TqResult<std::unique_ptr<AppState>> init(const StateOptions& options);

  /// Sanitizes the texts and appends to the stored chain. A chain that was already broken is no failure.
  TqResult<tq_types::AuditEvent> record_audit(tq_types::AuditAction action, std::string_view actor,
                                              std::string_view metadata);
  /// For a caller whose own outcome does not depend on it.
  void record_audit_or_log(tq_types::AuditAction action, std::string_view actor, std::string_view metadata);

  bool hollin_mode() const { return privacy_policy.lock()->air_gapped_local_only; }
  /// Puts the policy in force. Switching Hollin Mode on ends the requests under way that leave the machine.
  void enforce_privacy_policy(const tq_types::PrivacyPolicyConfig& policy);
  std::optional<tq_types::ProviderConfig> find_provider(std::string_view id) const;

  /// Makes `providers` and `router` anew from the stored providers, the connections and the privacy policy.
  TqResult<void> rebuild_router();
  TqResult<std::vector<tq_types::ProviderConfig>> load_custom_providers() const;
  /// Also rebuilds the router.
  TqResult<void> save_custom_providers(const std::vector<tq_types::ProviderConfig>& custom);

  /// Each stores the part as it is in memory.
  TqResult<void> persist_provider_selection() const;
  TqResult<void> persist_byok_metadata() const;
  TqResult<void> persist_mcp_servers() const;
  TqResult<void> store_setting(std::string_view key, const Json& value) const;

  /// The selected deep model, for questions about meetings.
  std::shared_ptr<const tq_types::LlmProvider> active_llm_provider() const;

  /// Set when the key store does not outlive the process: the database then lies here, and goes with it.
  std::optional<tq_base::TemporaryDirectory> throw_away_folder;
  const std::filesystem::path db_path;
  const tq_storage::StoragePool storage;
  const std::shared_ptr<tq_security::KeyStore> key_store;
  const std::shared_ptr<tq_os_bridge::DesktopOsBridge> bridge;
  tq_base::Clock& clock;
  /// As it was at start-up.
  const tq_types::HardwareSpecs hardware;
  std::vector<tq_types::ModelManifestEntry> model_catalog;
  Guarded<tq_models::ModelRegistry> model_registry;
  std::shared_ptr<tq_mcp::McpClientRegistry> mcp_registry;
  /// Requested when the application quits. Whatever can take long listens to it.
  std::stop_source quitting;

  // The settings.
  Guarded<tq_types::PrivacyPolicyConfig> privacy_policy;
  /// Follows `privacy_policy`, for the requests that leave the machine: see `LiveCloudGate`.
  HollinSwitch hollin_switch;
  Guarded<ProviderSelection> provider_selection;
  Guarded<std::vector<ByokKeyMetadata>> byok_metadata;
  Guarded<std::vector<tq_mcp::McpServerConfig>> mcp_servers;
  Guarded<tq_types::HotkeyConfig> hotkey_config;
  Guarded<tq_types::AudioCaptureConfig> audio_capture_config;
  Guarded<tq_types::LanguageConfig> language_config;
  Guarded<std::map<tq_base::Uuid, bool>> tone_trailing_period_overrides;
  Guarded<bool> start_in_tray;

  /// Whoever changes a setting holds its mutex from the first read through the store, so that of two overlapping
  /// changes neither is lost. These alone are held across a database write, and never across the network.
  struct {
    std::mutex privacy_policy;
    /// The user-defined providers and the selection.
    std::mutex providers;
    std::mutex byok_metadata;
    std::mutex mcp_servers;
    std::mutex hotkey_config;
    std::mutex audio_capture_config;
    std::mutex tone_profiles;
    std::mutex start_up;
    /// Only for `rebuild_router`.
    std::mutex router;
  } changing;

  // What lives only in memory.
  /// The built-in provider, the user-defined ones, and one for each cloud connection.
  Guarded<std::vector<tq_types::ProviderConfig>> providers;
  Guarded<tq_llm::LlmRouter> router;
  /// The stored chain as last verified; empty while that is broken.
  Guarded<tq_security::AuditTrail> audit_trail;
  /// Meetings that are not, or not yet, in the database.
  Guarded<std::vector<tq_types::NotetakerSession>> notetaker_sessions;
  /// Percent, by model id.
  Guarded<std::map<std::string, float>> download_progress;
  Guarded<std::optional<CachedRepoIndex>> workspace_index;
  Guarded<tq_types::LiveContextInspection> last_inspection;
  /// The whisper model of the last dictation or meeting, while it is still in use.
  const std::shared_ptr<tq_stt::local::WhisperModelKeeper> whisper_models =
      std::make_shared<tq_stt::local::WhisperModelKeeper>();
};

/// Quelvo's own window, as the context guard sees it.
tq_types::SecurityContext own_window_context();

}  // namespace tq_desktop
