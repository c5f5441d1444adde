#include "tq_storage/repos/settings.hpp"

#include "tq_base/clock.hpp"

namespace tq_storage {

using tq_types::PrivacyPolicyConfig;

TqResult<std::optional<std::string>> SettingsRepo::get_raw(Connection& db, std::string_view key) {
  return db.query_optional("SELECT value_json FROM app_settings WHERE key = ?1", {key}, first_column<std::string>);
}

TqResult<void> SettingsRepo::set_raw(Connection& db, std::string_view key, std::string_view json) {
  constexpr std::string_view kSql = R"(
      INSERT INTO app_settings (key, value_json, updated_at) VALUES (?1, ?2, ?3)
      ON CONFLICT(key) DO UPDATE SET value_json = ?2, updated_at = ?3)";
  return db.execute(kSql, {key, json, tq_base::system_clock().now()});
}

TqResult<PrivacyPolicyConfig> SettingsRepo::get_privacy_policy(Connection& db) {
  TQ_TRY(const auto policy, get_json<PrivacyPolicyConfig>(db, setting_keys::kPrivacyPolicy));
  return policy.value_or(PrivacyPolicyConfig{});
}

TqResult<void> SettingsRepo::set_privacy_policy(Connection& db, const PrivacyPolicyConfig& policy) {
  return set_json(db, setting_keys::kPrivacyPolicy, policy);
}

}  // namespace tq_storage
