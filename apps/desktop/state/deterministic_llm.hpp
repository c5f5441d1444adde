#pragma once

#include "state/provider_settings.hpp"
#include "state/vocabulary.hpp"
#include "tq_types/llm_provider.hpp"

namespace tq_desktop {

/// What the built-in clean-up does with a transcript that has no capitals or punctuation (bare_transcript.hpp).
enum class BareTranscripts {
  Punctuate,
  /// For commands, code, addresses and queries, which a capital and a full stop would break.
  KeepAsSpoken,
};

/// The built-in provider, which is no model. It hands a dictation back as the pipeline's own stages left it, with a
/// bare transcript punctuated as a sentence unless it is told otherwise, and answers a question about meetings by
/// listing and citing every excerpt that it was given.
class DeterministicLocalLlm final : public tq_types::LlmProvider {
 public:
  explicit DeterministicLocalLlm(BareTranscripts bare = BareTranscripts::Punctuate) : bare_(bare) {}

  std::string_view id() const override { return kBuiltInProviderId; }
  bool is_remote() const override { return false; }
  TqResult<tq_types::DictationResponse> process_dictation(const tq_types::DictationRequest& request,
                                                          std::stop_token stop) const override;
  TqResult<std::string> complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                        std::stop_token stop) const override;

 private:
  BareTranscripts bare_;
};

}  // namespace tq_desktop
