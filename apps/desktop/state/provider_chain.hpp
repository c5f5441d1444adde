#pragma once

#include <span>

#include "state/app_state.hpp"
#include "tq_llm/byok_cloud.hpp"
#include "tq_stt/cloud.hpp"

namespace tq_desktop {

/// Hands cloud models and cloud speech engines their key, for one call at a time.
class KeyStoreSecretResolver final : public tq_llm::SecretResolver, public tq_stt::cloud::SecretResolver {
 public:
  explicit KeyStoreSecretResolver(std::shared_ptr<const tq_security::KeyStore> store) : store_(std::move(store)) {}
  TqResult<tq_types::EphemeralSecret> resolve_secret(const tq_types::KeychainRef& reference) const override;

 private:
  std::shared_ptr<const tq_security::KeyStore> store_;
};

/// Tells cloud models, command-line assistants and cloud speech engines whether Hollin Mode is on right now, and ends
/// their requests as it is switched on.
class LiveCloudGate final : public tq_llm::CloudOutboundGate, public tq_stt::cloud::OutboundGate {
 public:
  explicit LiveCloudGate(const AppState& state) : state_(state) {}
  bool outbound_blocked() const override { return state_.hollin_mode(); }
  std::stop_token when_blocked() const override { return state_.hollin_switch.token(); }

 private:
  const AppState& state_;
};

std::vector<tq_types::ProviderConfig> list_provider_configs(std::span<const tq_types::ProviderConfig> custom,
                                                            std::span<const ByokKeyMetadata> connections);

/// A provider that can't be built, or is no language model, is left out.
tq_llm::LlmRouter build_provider_chain(const AppState& state, std::span<const tq_types::ProviderConfig> configs);

}  // namespace tq_desktop
