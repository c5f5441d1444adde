#include "state/llm_clients.hpp"

#include <format>

namespace tq_desktop {
namespace {

TqResult<tq_llm::LlmRouter> chain_for(const AppState& state, std::string_view provider_id) {
  auto entries = state.router.copy().entries;
  std::erase_if(entries, [&](const tq_llm::RouterEntry& entry) { return entry.provider->id() != provider_id; });
  if (entries.empty()) {
    return fail(TqError::ProviderConfig, std::format("Selected text provider '{}' is unavailable. Check its "
                                                     "configuration in Models & Providers or choose another provider.",
                                                     provider_id));
  }
  return tq_llm::LlmRouter::with_default_chain(std::move(entries), state.hollin_mode());
}

bool leaves_the_machine(const std::optional<tq_types::ProviderConfig>& config) {
  return config && (config->requires_external_network() || config->as<tq_types::ProviderConfig::CliRunner>());
}

}  // namespace

StateLlmClient::StateLlmClient(const AppState& state, std::string provider_id, BareTranscripts bare)
    : state_(state), provider_id_(std::move(provider_id)), bare_(bare) {}

TqResult<std::string> StateLlmClient::complete(std::string_view system_prompt, std::string_view user_prompt,
                                               std::stop_token stop) const {
  if (is_built_in()) return DeterministicLocalLlm(bare_).complete_prompt(system_prompt, user_prompt, stop);
  TQ_TRY(const auto chain, chain_for(state_, provider_id_));
  return chain.complete_prompt_routed(system_prompt, user_prompt, stop);
}

RoutedLlmProviderAdapter::RoutedLlmProviderAdapter(const AppState& state, std::string provider_id)
    : state_(state),
      client_(state, std::move(provider_id)),
      id_(client_.id()),
      is_remote_(leaves_the_machine(state.find_provider(id_))) {}

TqResult<tq_types::DictationResponse> RoutedLlmProviderAdapter::process_dictation(
    const tq_types::DictationRequest& request, std::stop_token stop) const {
  if (client_.is_built_in()) return DeterministicLocalLlm().process_dictation(request, stop);
  TQ_TRY(const auto chain, chain_for(state_, id_));
  return chain.process_dictation_routed(request, stop);
}

TqResult<std::string> RoutedLlmProviderAdapter::complete_prompt(std::string_view system_prompt,
                                                                std::string_view user_prompt,
                                                                std::stop_token stop) const {
  return client_.complete(system_prompt, user_prompt, stop);
}

}  // namespace tq_desktop
