#pragma once

#include "meeting/summary_model.hpp"
#include "tq_notetaker/summary.hpp"

namespace tq_desktop::meeting {

struct SummaryOutcome {
  tq_notetaker::MeetingSummary summary;
  /// Set when a model wrote the summary, or part of it.
  std::optional<std::string> model_id;
  /// Hollin Mode refused one of the calls.
  bool hollin_blocked = false;
};

/// One call for a short meeting; for a long one, a call for each part and one to merge them, all within `budget`.
/// Whatever goes wrong, the user gets a text that says so. After `stop` the outcome is of no use.
SummaryOutcome summarize_meeting(const tq_types::NotetakerSession& session, const SummaryPlan& plan,
                                 std::chrono::milliseconds budget, const std::stop_token& stop);

/// Says why there is no summary, and quotes the start of the transcript.
SummaryOutcome fallback_outcome(const tq_types::NotetakerSession& session, std::string_view reason,
                                bool hollin_blocked = false);

}  // namespace tq_desktop::meeting
