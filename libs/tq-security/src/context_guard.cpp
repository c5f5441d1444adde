#include "tq_security/context_guard.hpp"

#include <algorithm>

#include "tq_base/unicode.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_security {
namespace {

using tq_types::ContextGuardDecision;
using tq_types::PiiRedaction;

/// In characters.
struct Shares {
  std::size_t leading;
  std::size_t trailing;
};

Shares share_budget(Shares wanted, std::size_t budget) {
  const std::size_t reserved_for_trailing = std::min(wanted.trailing, budget / 3);
  const std::size_t leading = std::min(wanted.leading, budget - reserved_for_trailing);
  return {leading, std::min(wanted.trailing, budget - leading)};
}

/// A stretch of one text, and where it stands in the preview.
struct Window {
  std::size_t first;
  std::size_t size;
  std::size_t place;
};

void add_visible(const std::vector<PiiRedaction>& redactions, Window window, std::vector<PiiRedaction>& visible) {
  for (const PiiRedaction& redaction : redactions) {
    const std::size_t start = std::max(redaction.start_char, window.first) - window.first;
    if (redaction.end_char <= window.first || start >= window.size) continue;
    const std::size_t end = std::min(redaction.end_char - window.first, window.size);
    visible.push_back({redaction.kind, window.place + start, window.place + end, redaction.replacement});
  }
}

GuardedContext fit_to_budget(const ScrubResult& leading, const ScrubResult& trailing, std::size_t budget) {
  const Shares wanted{tq_base::count_chars(leading.text), tq_base::count_chars(trailing.text)};
  const Shares given = share_budget(wanted, budget);
  GuardedContext guarded{.leading_text = std::string(tq_base::last_chars(leading.text, given.leading)),
                         .trailing_text = std::string(tq_base::first_chars(trailing.text, given.trailing))};
  guarded.preview = guarded.leading_text + guarded.trailing_text;
  add_visible(leading.redactions, {wanted.leading - given.leading, given.leading, 0}, guarded.redactions);
  add_visible(trailing.redactions, {0, given.trailing, given.leading}, guarded.redactions);
  return guarded;
}

}  // namespace

GuardedContext enforce_context_guard(const tq_types::SecurityContext& context,
                                     const tq_types::PrivacyPolicyConfig& policy,
                                     std::optional<std::string_view> leading, std::optional<std::string_view> trailing,
                                     const ScrubOptions& options, const tq_base::Clock& clock) {
  const ContextGuardDecision decision = tq_types::evaluate_context_guard(context, policy.custom_blocked_bundles);
  GuardedContext guarded;
  if (const auto* allowed = std::get_if<ContextGuardDecision::Allow>(&decision.status)) {
    // Scrubbing comes before cutting, or the cut could leave half a secret that no longer looks like one.
    const ScrubOptions scrubbing{.scrub_emails = options.scrub_emails || policy.scrub_emails_in_context};
    guarded = fit_to_budget(scrub_text(leading.value_or(""), scrubbing), scrub_text(trailing.value_or(""), scrubbing),
                            std::min(allowed->max_chars, tq_types::kMaxContextChars));
  }
  guarded.decision = decision;
  guarded.blocked = decision.is_hard_blocked();
  guarded.inspection = {.timestamp = clock.now(),
                        .security_context = context,
                        .guard_decision = decision,
                        .sanitized_context_preview = guarded.preview,
                        .redactions_applied = guarded.redactions};
  return guarded;
}

}  // namespace tq_security
