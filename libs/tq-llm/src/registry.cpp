#include "tq_llm/registry.hpp"

#include <algorithm>
#include <optional>

#include "tq_base/clock.hpp"
#include "tq_base/log.hpp"
#include "tq_types/error_for_log.hpp"

namespace tq_llm {
namespace {

using tq_base::system_clock;
using tq_types::fail;
using tq_types::LlmProvider;
using tq_types::TqError;
using tq_types::TqResult;

constexpr std::string_view kLogTarget = "tq_llm::registry";

template <class Operation>
auto execute_chain(const LlmRouter& router, const std::stop_token& stop, Operation operation)
    -> std::invoke_result_t<Operation, const LlmProvider&> {
  if (router.entries.empty()) return fail(TqError::ProviderConfig, "no LLM providers configured in LlmRouter");

  std::optional<TqError> last_error;
  for (const RouterEntry& entry : router.entries) {
    const LlmProvider& provider = *entry.provider;
    if (router.air_gapped && provider.is_remote()) {
      tq_base::log::debug(kLogTarget, "skipping remote provider due to air-gap", {{"provider", provider.id()}});
      continue;
    }
    const auto start = system_clock().instant();
    auto result = operation(provider);
    if (result || stop.stop_requested()) return result;

    last_error = std::move(result).error();
    tq_base::log::warn(kLogTarget, "LLM provider attempt failed",
                       {{"provider", provider.id()},
                        {"tier", entry.tier},
                        {"latency_ms", system_clock().elapsed_ms_since(start)},
                        {"error", tq_types::error_for_log(*last_error)}});
    if (!router.failover) break;
  }
  if (last_error) return std::unexpected(*std::move(last_error));
  return fail(TqError::AirGappedViolation);
}

}  // namespace

LlmRouter LlmRouter::with_default_chain(std::vector<RouterEntry> entries, bool air_gapped) {
  std::ranges::stable_sort(entries, {}, &RouterEntry::tier);
  return {.entries = std::move(entries), .air_gapped = air_gapped};
}

TqResult<tq_types::DictationResponse> LlmRouter::process_dictation_routed(const tq_types::DictationRequest& request,
                                                                          std::stop_token stop) const {
  return execute_chain(*this, stop,
                       [&](const LlmProvider& provider) { return provider.process_dictation(request, stop); });
}

TqResult<std::string> LlmRouter::complete_prompt_routed(std::string_view system_prompt, std::string_view user_prompt,
                                                        std::stop_token stop) const {
  return execute_chain(*this, stop, [&](const LlmProvider& provider) {
    return provider.complete_prompt(system_prompt, user_prompt, stop);
  });
}

}  // namespace tq_llm
