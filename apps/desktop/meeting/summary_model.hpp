#pragma once

#include "state/app_state.hpp"

namespace tq_desktop::meeting {

struct SummaryModel {
  std::string label;
  /// Looks at Hollin Mode anew before every call.
  std::shared_ptr<const tq_types::LlmProvider> provider;
};

/// The model that will write the summary, or the sentence that tells the user why none will.
using SummaryPlan = Result<SummaryModel, std::string>;

/// The selected deep model, with the time and room that a long transcript needs. No other ever stands in.
SummaryPlan resolve_summary_plan(const AppState& state);

}  // namespace tq_desktop::meeting
