#include "tq_pipeline/fencing.hpp"

#include "tq_base/unicode.hpp"
#include "tq_types/fence_tags.hpp"

namespace tq_pipeline {
namespace {

constexpr std::string_view kTranscriptTag = "UNTRUSTED_TRANSCRIPT";
constexpr std::string_view kContextTag = "UNTRUSTED_CONTEXT";
constexpr std::string_view kSelectionTag = "UNTRUSTED_SELECTION";

std::string opening(std::string_view tag) { return "<" + std::string(tag) + ">\n"; }
std::string closing(std::string_view tag) { return "\n</" + std::string(tag) + ">"; }

std::string fence(std::string_view tag, std::string_view text) {
  return opening(tag) + tq_types::escape_reserved_tags(text) + closing(tag);
}

}  // namespace

std::string fence_untrusted_transcript(std::string_view transcript) { return fence(kTranscriptTag, transcript); }

std::string build_fenced_user_prompt(std::string_view transcript, std::optional<std::string_view> context,
                                     std::optional<std::string_view> selection) {
  std::string prompt;
  if (context && !tq_base::is_blank(*context)) prompt += fence(kContextTag, *context) + "\n\n";
  if (selection && !tq_base::is_blank(*selection)) prompt += fence(kSelectionTag, *selection) + "\n\n";
  return prompt + fence_untrusted_transcript(transcript);
}

std::optional<std::string> unfence_transcript(std::string_view user_prompt) {
  // Escaping leaves no whole fence tag in any block, so the first ones found are the real ones.
  const std::string open = opening(kTranscriptTag);
  const std::size_t block = user_prompt.find(open);
  if (block == user_prompt.npos) return std::nullopt;
  const std::string_view rest = user_prompt.substr(block + open.size());
  const std::size_t end = rest.find(closing(kTranscriptTag));
  if (end == rest.npos) return std::nullopt;
  return tq_types::unescape_reserved_tags(rest.substr(0, end));
}

}  // namespace tq_pipeline
