#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq_base/clock.hpp"
#include "tq_security/pii.hpp"
#include "tq_types/security.hpp"

namespace tq_security {

/// The texts and the redactions are empty when blocked.
struct GuardedContext {
  std::string leading_text;
  std::string trailing_text;
  /// The two texts, joined.
  std::string preview;
  /// For display only: the offsets are approximate, and an applied redaction can be missing.
  std::vector<tq_types::PiiRedaction> redactions;
  tq_types::ContextGuardDecision decision;
  bool blocked = false;
  tq_types::LiveContextInspection inspection;
};

/// The one gate for text captured around the cursor: nothing passes from a blocked application, and the rest is
/// scrubbed and cut to the budget. `leading` keeps its end; `trailing` keeps its start and is sure of a third.
GuardedContext enforce_context_guard(const tq_types::SecurityContext& context,
                                     const tq_types::PrivacyPolicyConfig& policy,
                                     std::optional<std::string_view> leading, std::optional<std::string_view> trailing,
                                     const ScrubOptions& options = {},
                                     const tq_base::Clock& clock = tq_base::system_clock());

}  // namespace tq_security
