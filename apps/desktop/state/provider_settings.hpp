#pragma once

#include <optional>
#include <string>

#include "tq_types/providers.hpp"

namespace tq_desktop {

/// The built-in offline clean-up.
inline constexpr std::string_view kBuiltInProviderId = "local_deterministic_cleanup";
/// A cloud connection's provider is named by this and the connection's name.
inline constexpr std::string_view kCloudProviderPrefix = "byok_";

/// The provider of each slot. An empty id means that nothing is selected.
struct ProviderSelection {
  std::string fast_llm_provider_id{kBuiltInProviderId};
  std::string deep_llm_provider_id{kBuiltInProviderId};
  std::string active_stt_provider_id = "whisper-tiny.en";

  TQ_JSON_RECORD(ProviderSelection, fast_llm_provider_id, deep_llm_provider_id, active_stt_provider_id)
};

/// All that is known of a cloud connection but its key.
struct ByokKeyMetadata {
  tq_types::CloudProviderKind kind{};
  /// The connection's name.
  std::string account;
  std::optional<std::string> endpoint;
  std::optional<std::string> model_name;
  tq_base::Timestamp updated_at;

  TQ_JSON_RECORD(ByokKeyMetadata, kind, account, endpoint, model_name, updated_at)
};

inline bool is_speech_only(tq_types::CloudProviderKind kind) {
  return kind == tq_types::CloudProviderKind::Deepgram || kind == tq_types::CloudProviderKind::AssemblyAi;
}

std::string_view default_model_for_cloud_kind(tq_types::CloudProviderKind kind);
std::string_view default_endpoint_for_cloud_kind(tq_types::CloudProviderKind kind);

/// Nothing when its stored endpoint is no URL: another address must never get its key.
std::optional<tq_types::ProviderConfig> provider_for_connection(const ByokKeyMetadata& connection);

}  // namespace tq_desktop
