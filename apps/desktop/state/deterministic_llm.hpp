#pragma once

#include "state/provider_settings.hpp"
#include "state/vocabulary.hpp"
#include "tq_types/llm_provider.hpp"

namespace tq_desktop {

/// The built-in provider, which is no model. It hands a dictation back as the pipeline's own stages left it, with a
/// bare transcript punctuated as a sentence, and answers a question about meetings by listing and citing every excerpt
/// that it was given.
class DeterministicLocalLlm final : public tq_types::LlmProvider {
 public:
  std::string_view id() const override { return kBuiltInProviderId; }
  bool is_remote() const override { return false; }
  TqResult<tq_types::DictationResponse> process_dictation(const tq_types::DictationRequest& request,
                                                          std::stop_token stop) const override;
  TqResult<std::string> complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                        std::stop_token stop) const override;
};

}  // namespace tq_desktop
