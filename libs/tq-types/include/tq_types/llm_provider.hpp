#pragma once

#include <stop_token>
#include <string_view>

#include "tq_types/dictation.hpp"
#include "tq_types/error.hpp"
#include "tq_types/personalization.hpp"

namespace tq_types {

/// All that a model needs to clean one dictation.
struct DictationRequest {
  tq_base::Uuid request_id;
  DictationMode mode{};
  std::string raw_text;
  LanguageConfig language;
  std::optional<ToneProfile> tone;
  std::vector<std::string> dictionary_terms;
  std::vector<std::string> workspace_references;
  /// The text around the cursor, already passed through the context guard.
  std::optional<std::string> context;
  std::optional<std::string> selected_text;
};

struct DictationResponse {
  std::string final_text;
  std::string model_id;
  tq_base::Uuid request_id;
  std::uint64_t latency_ms = 0;
  std::uint32_t fillers_removed = 0;
  std::uint32_t self_corrections_applied = 0;
};

/// A language model. Its calls block, may run side by side, and are abandoned with an error on `stop`.
class LlmProvider {
 public:
  virtual ~LlmProvider() = default;

  virtual std::string_view id() const = 0;
  /// Whether a call sends data off the machine, which Hollin Mode forbids.
  virtual bool is_remote() const = 0;

  virtual TqResult<DictationResponse> process_dictation(const DictationRequest& request,
                                                        std::stop_token stop) const = 0;
  /// The system prompt carries the instructions, the user prompt the fenced, untrusted text.
  virtual TqResult<std::string> complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                std::stop_token stop) const = 0;
};

}  // namespace tq_types
