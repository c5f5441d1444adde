#include "dictation/clipboard_variable.hpp"

#include <algorithm>

#include "tq_base/unicode.hpp"
#include "tq_security/pii.hpp"

namespace tq_desktop {
namespace {

/// A secret cut in two at the limit would no longer be recognised, so a margin is scrubbed with the rest.
constexpr std::size_t kScrubbedMarginChars = 256;

}  // namespace

std::optional<std::string> clipboard_for_snippets(AppState& state, std::span<const tq_types::Snippet> snippets) {
  const bool asked_for = std::ranges::any_of(
      snippets, [](const tq_types::Snippet& snippet) { return snippet.expansion_template.contains("{{clipboard}}"); });
  if (!asked_for) return std::nullopt;
  const std::optional<std::string> copied = state.bridge->read_clipboard_text();
  if (!copied) return std::nullopt;
  const tq_security::ScrubOptions scrubbing{.scrub_emails = state.privacy_policy.copy().scrub_emails_in_context};
  const std::string scrubbed =
      tq_security::scrub_text(tq_base::first_chars(*copied, kMaxClipboardVariableChars + kScrubbedMarginChars),
                              scrubbing)
          .text;
  return std::string(tq_base::first_chars(scrubbed, kMaxClipboardVariableChars));
}

}  // namespace tq_desktop
