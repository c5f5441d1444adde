#include <array>

#include "pii/scanners.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/pii.hpp"

namespace tq_security {
namespace {

using pii::Candidate;
using pii::Candidates;
using Kind = tq_types::SensitivePatternKind;

struct Pattern {
  Kind kind;
  std::string_view marker;
  void (*find)(std::string_view text, Candidates& found);
};

// Of two spans that start together, the one listed first wins.
constexpr auto kPatterns = std::to_array<Pattern>({
    {Kind::PrivateKeyBlock, "[REDACTED_PRIVATE_KEY]", pii::find_private_keys},
    {Kind::BearerCredential, "Bearer [REDACTED_TOKEN]", pii::find_bearer_credentials},
    {Kind::ApiKeyOrToken, "[REDACTED_API_KEY]", pii::find_api_keys},
    {Kind::CreditCardNumber, "[REDACTED_CREDIT_CARD]", pii::find_card_numbers},
    {Kind::SocialSecurityNumber, "[REDACTED_SSN]", pii::find_social_security_numbers},
    {Kind::EmailAddress, "[REDACTED_EMAIL]", pii::find_email_addresses},
});

/// By start, and then in the order of the patterns.
Candidates find_candidates(std::string_view text, const ScrubOptions& options) {
  Candidates found;
  for (const Pattern& pattern : kPatterns) {
    if (pattern.kind == Kind::EmailAddress && !options.scrub_emails) continue;
    const auto earlier = std::ssize(found);
    pattern.find(text, found);
    std::ranges::inplace_merge(found, found.begin() + earlier, {}, &Candidate::start);
  }
  return found;
}

/// The earlier start wins, but a private key is never dropped: its body would be left in the text.
Candidates without_overlaps(const Candidates& candidates) {
  Candidates kept;
  for (const Candidate& candidate : candidates) {
    if (!kept.empty() && candidate.start < kept.back().end) {
      if (candidate.kind != Kind::PrivateKeyBlock) continue;
      kept.back().end = candidate.start;
    }
    kept.push_back(candidate);
  }
  return kept;
}

}  // namespace

ScrubResult scrub_text(std::string_view text, const ScrubOptions& options) {
  const Candidates spans = without_overlaps(find_candidates(text, options));
  ScrubResult result;
  result.text.reserve(text.size());
  std::size_t done_bytes = 0;
  std::size_t done_chars = 0;
  for (const auto& [kind, start, end] : spans) {
    const std::string_view gap = text.substr(done_bytes, start - done_bytes);
    const std::string_view marker = std::ranges::find(kPatterns, kind, &Pattern::kind)->marker;
    const std::size_t start_char = done_chars + tq_base::count_chars(gap);
    done_chars = start_char + tq_base::count_chars(text.substr(start, end - start));
    done_bytes = end;
    result.text.append(gap).append(marker);
    result.redactions.push_back({kind, start_char, done_chars, std::string(marker)});
  }
  result.text += text.substr(done_bytes);

  for (const Pattern& pattern : kPatterns) {
    const auto count = std::ranges::count(spans, pattern.kind, &Candidate::kind);
    if (count > 0) result.kind_counts.emplace_back(pattern.kind, count);
  }
  return result;
}

}  // namespace tq_security
