#pragma once

#include "state/app_state.hpp"
#include "state/deterministic_llm.hpp"
#include "tq_pipeline/router.hpp"

namespace tq_desktop {

/// One selected provider, as the pipeline calls it. When it fails, no other is tried: the user's words go only where
/// the user sent them. An empty id selects nothing, so every call fails. `bare` is for the built-in clean-up.
class StateLlmClient final : public tq_pipeline::LlmClient {
 public:
  StateLlmClient(const AppState& state, std::string provider_id, BareTranscripts bare = BareTranscripts::Punctuate);

  std::string id() const override { return provider_id_; }
  bool is_built_in() const { return provider_id_ == kBuiltInProviderId; }
  TqResult<std::string> complete(std::string_view system_prompt, std::string_view user_prompt,
                                 std::stop_token stop) const override;

 private:
  const AppState& state_;
  std::string provider_id_;
  BareTranscripts bare_;
};

/// A `StateLlmClient` for those who need a provider.
class RoutedLlmProviderAdapter final : public tq_types::LlmProvider {
 public:
  RoutedLlmProviderAdapter(const AppState& state, std::string provider_id);

  std::string_view id() const override { return id_; }
  bool is_remote() const override { return is_remote_; }
  TqResult<tq_types::DictationResponse> process_dictation(const tq_types::DictationRequest& request,
                                                          std::stop_token stop) const override;
  TqResult<std::string> complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                        std::stop_token stop) const override;

 private:
  const AppState& state_;
  StateLlmClient client_;
  std::string id_;
  bool is_remote_;
};

}  // namespace tq_desktop
