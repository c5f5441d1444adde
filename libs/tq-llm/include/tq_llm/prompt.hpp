#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tq_types/llm_provider.hpp"

// How a dictation is worded for a model, and how the model's reply is read.
namespace tq_llm {

struct Prompts {
  std::string system;
  /// Only this one holds untrusted text, and only inside fences.
  std::string user;
};

Prompts build_dictation_prompts(const tq_types::DictationRequest& request);

/// Puts the text between tags, with its reserved tags escaped so that it cannot close them.
std::string fence_untrusted_text(std::string_view tag, std::string_view text);

std::uint32_t count_fillers(std::string_view text);

/// The reply is either a JSON object with "cleaned_text" and optional counts, or else plain text.
tq_types::DictationResponse build_dictation_response(const tq_types::DictationRequest& request, std::string_view reply,
                                                     std::string model_id, std::uint64_t latency_ms);

}  // namespace tq_llm
