#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tq_types/security.hpp"

namespace tq_security {

struct ScrubOptions {
  bool scrub_emails = false;
};

struct ScrubResult {
  std::string text;
  /// In order, and counted in characters of the input.
  std::vector<tq_types::PiiRedaction> redactions;
  /// Only the kinds that were found, the most sensitive first.
  std::vector<std::pair<tq_types::SensitivePatternKind, std::size_t>> kind_counts;
};

/// Puts markers in the place of private keys, bearer credentials, API keys, card and social-security numbers and, when
/// asked, e-mail addresses. Takes linear time on any input.
ScrubResult scrub_text(std::string_view text, const ScrubOptions& options = {});

}  // namespace tq_security
