#include "state/deterministic_llm.hpp"

#include <format>

#include "state/bare_transcript.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_llm/prompt.hpp"
#include "tq_pipeline/fencing.hpp"
#include "tq_types/fence_tags.hpp"

namespace tq_desktop {
namespace {

constexpr std::string_view kAskAiOpening = "You are Tarnwick Ask AI";

/// The rest of the text after the first `marker`; nothing is left when there is none.
std::string_view after(std::string_view text, std::string_view marker) {
  const std::size_t start = text.find(marker);
  return start == text.npos ? std::string_view() : text.substr(start + marker.size());
}

std::string_view before(std::string_view text, std::string_view marker) { return text.substr(0, text.find(marker)); }

std::string evidence_opening(std::size_t number) { return std::format("\n[C{}] (session=\"", number); }

/// An excerpt reads `[C1] (session="…", time=00:00, speaker=…): …`, and may run over several lines.
std::string list_excerpts(std::string_view user_prompt) {
  std::string_view rest = before(after(user_prompt, "<UNTRUSTED_TRANSCRIPT>"), "</UNTRUSTED_TRANSCRIPT>");
  std::string answer = "Matching notes from your saved meetings:\n";
  Json cited_ids = Json::array();
  for (std::size_t number = 1; !(rest = after(rest, evidence_opening(number))).empty(); ++number) {
    const std::string_view spoken = after(before(rest, evidence_opening(number + 1)), ", speaker=");
    const std::string excerpt = tq_base::join(tq_base::split_whitespace(after(spoken, "): ")), " ");
    answer += std::format("\n- {}: {} [C{}]", tq_types::unescape_reserved_tags(before(spoken, "): ")),
                          tq_types::unescape_reserved_tags(excerpt), number);
    cited_ids.push_back(std::format("C{}", number));
  }
  return Json::object({{"answer_markdown", answer}, {"cited_ids", cited_ids}}).dump();
}

}  // namespace

TqResult<tq_types::DictationResponse> DeterministicLocalLlm::process_dictation(
    const tq_types::DictationRequest& request, std::stop_token) const {
  return tq_llm::build_dictation_response(request, request.raw_text, std::string(id()), 0);
}

TqResult<std::string> DeterministicLocalLlm::complete_prompt(std::string_view system_prompt,
                                                             std::string_view user_prompt, std::stop_token) const {
  if (system_prompt.starts_with(kAskAiOpening)) return list_excerpts(user_prompt);
  if (auto transcript = tq_pipeline::unfence_transcript(user_prompt)) {
    return bare_ == BareTranscripts::Punctuate ? punctuate_bare_transcript(*transcript) : *std::move(transcript);
  }
  return fail(TqError::Inference, "The built-in clean-up cannot answer that. Choose a model in Models & Providers.");
}

}  // namespace tq_desktop
