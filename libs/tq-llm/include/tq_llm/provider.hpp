#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "tq_types/llm_provider.hpp"

namespace tq_llm {

/// The live state of Hollin Mode, so that a provider built before it was switched on still obeys it.
class CloudOutboundGate {
 public:
  virtual ~CloudOutboundGate() = default;
  virtual bool outbound_blocked() const = 0;
  /// Stopped while calls are blocked, and from the moment they become so, which ends the calls under way that follow
  /// it. This one never stops.
  virtual std::stop_token when_blocked() const { return {}; }
};

class HealthProbe {
 public:
  virtual ~HealthProbe() = default;
  /// How long a minimal check took, or why the provider is unusable.
  virtual tq_types::TqResult<std::chrono::nanoseconds> probe_health(std::stop_token stop) const = 0;
};

/// Whether a call failed because the model's reply held no text once our markup was taken off it: an empty reply
/// would lose the user's words without a word. Like any failed call, it may be answered by a fallback instead.
bool is_empty_reply(const tq_types::TqError& error);

/// Whether a call failed because the model's reply ran past its output limit, cut by the server or too long to be a
/// reply within it. Like any failed call, it may be answered by a fallback instead.
bool is_cut_reply(const tq_types::TqError& error);

/// What this library's providers share: a dictation is one `complete_prompt` in the format of prompt.hpp, and a reply
/// without text is a failed call (`is_empty_reply`).
class PromptedProvider : public tq_types::LlmProvider, public HealthProbe {
 public:
  tq_types::TqResult<tq_types::DictationResponse> process_dictation(const tq_types::DictationRequest& request,
                                                                    std::stop_token stop) const final;
  tq_types::TqResult<std::chrono::nanoseconds> probe_health(std::stop_token stop) const final;

 private:
  virtual std::string model_id() const = 0;
  virtual tq_types::TqResult<void> probe_readiness(std::stop_token stop) const = 0;
};

}  // namespace tq_llm
