#include "tq_pipeline/fencing.hpp"

#include <algorithm>
#include <array>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_pipeline {
namespace {

namespace ascii = tq_base::ascii;

constexpr std::string_view kTranscriptTag = "UNTRUSTED_TRANSCRIPT";
constexpr std::string_view kContextTag = "UNTRUSTED_CONTEXT";
constexpr std::string_view kSelectionTag = "UNTRUSTED_SELECTION";
constexpr auto kReservedNames =
    std::to_array<std::string_view>({"system", "instruction", kTranscriptTag, kContextTag, kSelectionTag});

struct Brackets {
  std::string_view open;
  std::string_view close;
};
constexpr Brackets kPlain{"<", ">"};
constexpr Brackets kEscaped{"&lt;", "&gt;"};

bool has_reserved_name(std::string_view tag) {
  tag = tq_base::trim_start(tag);
  if (tag.starts_with('/')) tag = tq_base::trim_start(tag.substr(1));
  const auto name_end = std::ranges::find_if(tag, [](char c) { return !ascii::is_alphanumeric(c) && c != '_'; });
  const std::string_view name(tag.begin(), name_end);
  return std::ranges::any_of(kReservedNames,
                             [&](auto reserved) { return ascii::equals_ignoring_case(name, reserved); });
}

std::string rebracket_reserved_tags(std::string_view text, Brackets from, Brackets to) {
  std::string rewritten;
  std::size_t copied = 0;
  for (std::size_t open = text.find(from.open); open != text.npos; open = text.find(from.open, open + 1)) {
    const std::size_t inner = open + from.open.size();
    if (open < copied || !has_reserved_name(text.substr(inner))) continue;
    const std::size_t close = text.find(from.close, inner);
    if (close == text.npos) break;
    rewritten.append(text.substr(copied, open - copied)).append(to.open);
    rewritten.append(text.substr(inner, close - inner)).append(to.close);
    copied = close + from.close.size();
  }
  return rewritten.append(text.substr(copied));
}

std::string opening(std::string_view tag) { return "<" + std::string(tag) + ">\n"; }
std::string closing(std::string_view tag) { return "\n</" + std::string(tag) + ">"; }

std::string fence(std::string_view tag, std::string_view text) {
  return opening(tag) + escape_xml_tag_boundaries(text) + closing(tag);
}

}  // namespace

std::string escape_xml_tag_boundaries(std::string_view text) { return rebracket_reserved_tags(text, kPlain, kEscaped); }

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
  return rebracket_reserved_tags(rest.substr(0, end), kEscaped, kPlain);
}

}  // namespace tq_pipeline
