#include "tq_llm/provider.hpp"

#include "tq_base/clock.hpp"
#include "tq_llm/prompt.hpp"

namespace tq_llm {

using tq_base::system_clock;
using tq_types::TqResult;

TqResult<tq_types::DictationResponse> PromptedProvider::process_dictation(const tq_types::DictationRequest& request,
                                                                          std::stop_token stop) const {
  const auto start = system_clock().instant();
  const Prompts prompts = build_dictation_prompts(request);
  TQ_TRY(const auto reply, complete_prompt(prompts.system, prompts.user, std::move(stop)));
  return build_dictation_response(request, reply, model_id(), system_clock().elapsed_ms_since(start));
}

TqResult<std::chrono::nanoseconds> PromptedProvider::probe_health(std::stop_token stop) const {
  const auto start = system_clock().instant();
  TQ_CHECK(probe_readiness(std::move(stop)));
  return system_clock().instant() - start;
}

}  // namespace tq_llm
