#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

#include "tq_llm/provider.hpp"

namespace tq_llm {

inline constexpr std::uint8_t kLocalServerTier = 1;
inline constexpr std::uint8_t kCliRunnerTier = 2;
inline constexpr std::uint8_t kCloudTier = 3;

struct RouterEntry {
  std::shared_ptr<const tq_types::LlmProvider> provider;
  /// May be null.
  std::shared_ptr<const HealthProbe> health;
  /// Lower tiers are tried first.
  std::uint8_t tier = 0;

  /// An entry whose provider is also its probe.
  template <std::derived_from<PromptedProvider> Provider>
  static RouterEntry of(Provider provider, std::uint8_t tier) {
    const auto shared = std::make_shared<const Provider>(std::move(provider));
    return {shared, shared, tier};
  }
};

/// An ordered chain of providers. A routed call gives the first success, or else the last provider's error; once it
/// is stopped, no further provider is tried. Cheap to copy.
struct LlmRouter {
  std::vector<RouterEntry> entries;
  /// Hollin Mode: remote providers are skipped.
  bool air_gapped = false;
  bool failover = true;

  /// Orders the entries by tier; those of one tier keep their order.
  static LlmRouter with_default_chain(std::vector<RouterEntry> entries, bool air_gapped);

  tq_types::TqResult<tq_types::DictationResponse> process_dictation_routed(const tq_types::DictationRequest& request,
                                                                           std::stop_token stop = {}) const;
  tq_types::TqResult<std::string> complete_prompt_routed(std::string_view system_prompt, std::string_view user_prompt,
                                                         std::stop_token stop = {}) const;
};

}  // namespace tq_llm
