#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tq_storage/connection.hpp"
#include "tq_types/security.hpp"

namespace tq_storage {

namespace setting_keys {
inline constexpr std::string_view kPrivacyPolicy = "privacy_policy";
inline constexpr std::string_view kByokKeyMetadata = "byok_key_metadata";
inline constexpr std::string_view kProviderSelection = "provider_selection";
inline constexpr std::string_view kCustomProviders = "custom_providers";
inline constexpr std::string_view kMcpServers = "mcp_servers";
inline constexpr std::string_view kHotkeyConfig = "hotkey_config";
inline constexpr std::string_view kAudioCaptureConfig = "audio_capture_config";
inline constexpr std::string_view kLanguageConfig = "language_config";
inline constexpr std::string_view kToneDropTrailingPeriod = "tone_drop_trailing_period";
inline constexpr std::string_view kStartInTray = "start_in_tray";
inline constexpr std::string_view kLaunchAtLogin = "launch_at_login";
}  // namespace setting_keys

/// The configuration: JSON values under fixed keys. A value that no longer parses is an error, never a default.
struct SettingsRepo {
  static TqResult<std::optional<std::string>> get_raw(Connection& db, std::string_view key);
  /// The text is not checked.
  static TqResult<void> set_raw(Connection& db, std::string_view key, std::string_view json);

  template <class T>
  static TqResult<std::optional<T>> get_json(Connection& db, std::string_view key) {
    TQ_TRY(const auto text, get_raw(db, key));
    if (!text) return std::optional<T>();
    TQ_TRY(T value, tq_storage::from_json<T>(*text));
    return std::optional<T>(std::move(value));
  }

  template <class T>
  static TqResult<void> set_json(Connection& db, std::string_view key, const T& value) {
    return set_raw(db, key, tq_storage::to_json(value));
  }

  /// The default policy until one is set.
  static TqResult<tq_types::PrivacyPolicyConfig> get_privacy_policy(Connection& db);
  static TqResult<void> set_privacy_policy(Connection& db, const tq_types::PrivacyPolicyConfig& policy);
};

}  // namespace tq_storage
