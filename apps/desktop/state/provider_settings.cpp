#include "state/provider_settings.hpp"

#include <format>
#include <utility>

#include "tq_types/cloud_hosts.hpp"
#include "tq_types/identity.hpp"

namespace tq_desktop {
namespace {

using tq_types::CloudProviderKind;

struct CloudDefaults {
  std::string_view endpoint;
  std::string_view model;
};

CloudDefaults defaults_for(CloudProviderKind kind) {
  using namespace tq_types::cloud;
  switch (kind) {
    case CloudProviderKind::OpenAi:
    case CloudProviderKind::CustomHttps: return {kOpenAiBase, "gpt-4o-mini"};
    case CloudProviderKind::Anthropic: return {kAnthropicBase, "claude-haiku-4-5"};
    case CloudProviderKind::Groq: return {kGroqBase, "llama-3.3-70b-versatile"};
    case CloudProviderKind::Deepgram: return {kDeepgramBase, "nova-3"};
    case CloudProviderKind::AssemblyAi: return {kAssemblyAiBase, "universal-2"};
    case CloudProviderKind::OpenRouter: return {kOpenRouterBase, "anthropic/claude-haiku-4.5"};
  }
  std::unreachable();
}

}  // namespace

std::string_view default_model_for_cloud_kind(CloudProviderKind kind) { return defaults_for(kind).model; }

std::string_view default_endpoint_for_cloud_kind(CloudProviderKind kind) { return defaults_for(kind).endpoint; }

std::optional<tq_types::ProviderConfig> provider_for_connection(const ByokKeyMetadata& connection) {
  const CloudDefaults defaults = defaults_for(connection.kind);
  const auto endpoint = tq_base::Url::parse(connection.endpoint.value_or(std::string(defaults.endpoint)));
  if (!endpoint) return std::nullopt;
  return tq_types::ProviderConfig{
      .id = std::format("{}{}", kCloudProviderPrefix, connection.account),
      .display_name = std::format("{} ({})", tq_base::enum_debug_name(connection.kind), connection.account),
      .backend = tq_types::ProviderConfig::ByokCloud{
          .kind = connection.kind,
          .endpoint = *endpoint,
          .model_name = connection.model_name.value_or(std::string(defaults.model)),
          .keychain_ref = {std::string(tq_types::kBundleIdentifier), connection.account}}};
}

}  // namespace tq_desktop
