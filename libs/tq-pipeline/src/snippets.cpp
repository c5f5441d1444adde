#include "tq_pipeline/snippets.hpp"

#include <format>

#include "tokens.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_pipeline {
namespace {

using tq_types::fail;
using tq_types::Snippet;
using tq_types::TqError;
using tq_types::TqResult;

constexpr std::size_t kMaxTriggerChars = 60;
constexpr std::size_t kMaxExpansionChars = 4000;
constexpr WordList kCuePrefixes = {"insert ", "expand ", "snippet "};

std::string_view without_cue_prefix(std::string_view cue) {
  for (const std::string_view prefix : kCuePrefixes) {
    if (cue.starts_with(prefix)) return cue.substr(prefix.size());
  }
  return cue;
}

TqResult<void> check_length(std::string_view field, std::string_view text, std::size_t limit) {
  const std::size_t count = tq_base::count_chars(text);
  if (count <= limit) return {};
  return fail(TqError::Validation, std::format("snippet {} exceeds {} chars ({})", field, limit, count));
}

}  // namespace

std::string normalize_snippet_cue(std::string_view text) {
  std::vector<std::string_view> cores;
  for (const std::string_view word : tq_base::split_whitespace(text)) {
    if (const std::string_view core = split_around_core(word, "-'").core; !core.empty()) cores.push_back(core);
  }
  return tq_base::ascii::lowercased(tq_base::join(cores, " "));
}

std::optional<SnippetMatch> match_snippet(std::string_view transcript, std::span<const Snippet> snippets,
                                          const tq_types::SnippetVariables& variables) {
  const std::string cue = normalize_snippet_cue(transcript);
  if (cue.empty()) return std::nullopt;

  const Snippet* best = nullptr;
  for (const Snippet& snippet : snippets) {
    const bool is_named = is_one_of(normalize_snippet_cue(snippet.trigger_phrase), {cue, without_cue_prefix(cue)});
    if (!is_named || !snippet.enabled || !validate_snippet(snippet)) continue;
    if (!best || snippet.usage_count > best->usage_count) best = &snippet;
  }
  if (!best) return std::nullopt;

  const std::string rendered = tq_types::render_snippet_template(best->expansion_template, variables);
  return SnippetMatch{best->trigger_phrase, std::string(tq_base::first_chars(rendered, kMaxExpansionChars)), best->id};
}

TqResult<void> validate_snippet(const Snippet& snippet) {
  const std::string_view trigger = tq_base::trim(snippet.trigger_phrase);
  if (trigger.empty()) return fail(TqError::Validation, "snippet trigger_phrase must not be empty");
  TQ_CHECK(check_length("trigger_phrase", trigger, kMaxTriggerChars));
  return check_length("expansion_template", snippet.expansion_template, kMaxExpansionChars);
}

}  // namespace tq_pipeline
