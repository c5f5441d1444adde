#include "state/provider_chain.hpp"

#include <format>

#include "tq_base/log.hpp"
#include "tq_llm/cli_runner.hpp"
#include "tq_llm/local_server.hpp"

namespace tq_desktop {
namespace {

using tq_llm::RouterEntry;
using tq_types::ProviderConfig;

ProviderConfig built_in_provider() {
  return {.id = std::string(kBuiltInProviderId),
          .display_name = "Built-in Offline Cleanup",
          .backend = ProviderConfig::LocalModel{.engine = tq_types::LocalEngineKind::LlamaCpp,
                                                .model_id = std::string(kBuiltInProviderId)}};
}

TqResult<RouterEntry> entry_for(const AppState& state, const ProviderConfig& config, bool hollin_mode) {
  if (config.as<ProviderConfig::LocalServer>()) {
    TQ_TRY(auto server, tq_llm::LocalServerProvider::from_provider_config(config, hollin_mode));
    return RouterEntry::of(server.with_outbound_gate(std::make_shared<LiveCloudGate>(state)), tq_llm::kLocalServerTier);
  }
  if (config.as<ProviderConfig::CliRunner>()) {
    TQ_TRY(auto tool, tq_llm::CliRunnerProvider::from_provider_config(config));
    return RouterEntry::of(tool.with_outbound_gate(std::make_shared<LiveCloudGate>(state)), tq_llm::kCliRunnerTier);
  }
  TQ_TRY(auto cloud_config, tq_llm::ByokCloudConfig::from_provider_config(config, hollin_mode));
  TQ_TRY(const auto cloud, tq_llm::ByokCloudProvider::create(
                               std::move(cloud_config), std::make_shared<KeyStoreSecretResolver>(state.key_store)));
  return RouterEntry::of(cloud.with_outbound_gate(std::make_shared<LiveCloudGate>(state)), tq_llm::kCloudTier);
}

}  // namespace

TqResult<tq_types::EphemeralSecret> KeyStoreSecretResolver::resolve_secret(
    const tq_types::KeychainRef& reference) const {
  TQ_TRY(auto secret, store_->get_for_ref(reference));
  if (secret) return std::move(*secret);
  return fail(TqError::ProviderConfig,
              std::format("No API key is stored for '{}'. Add it again in Models & Providers.", reference.account));
}

std::vector<ProviderConfig> list_provider_configs(std::span<const ProviderConfig> custom,
                                                  std::span<const ByokKeyMetadata> connections) {
  std::vector<ProviderConfig> configs{built_in_provider()};
  configs.append_range(custom);
  for (const ByokKeyMetadata& connection : connections) {
    if (auto config = provider_for_connection(connection)) configs.push_back(std::move(*config));
  }
  return configs;
}

tq_llm::LlmRouter build_provider_chain(const AppState& state, std::span<const ProviderConfig> configs) {
  const bool hollin_mode = state.hollin_mode();
  std::vector<RouterEntry> entries;
  for (const ProviderConfig& config : configs) {
    if (auto entry = entry_for(state, config, hollin_mode)) {
      entries.push_back(std::move(*entry));
    } else {
      tq_base::log::debug("tq_desktop::state", "provider left out of the chain",
                          {{"id", config.id}, {"error", entry.error().to_string()}});
    }
  }
  return tq_llm::LlmRouter::with_default_chain(std::move(entries), hollin_mode);
}

}  // namespace tq_desktop
