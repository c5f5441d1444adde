#pragma once

#include "state/app_state.hpp"
#include "tq_pipeline/router.hpp"

namespace tq_desktop {

struct CleanUpRequest {
  tq_types::DictationMode mode{};
  std::string raw_transcript;
  tq_types::AppCategory app_category{};
  /// A URL bar or a search field, where what is said is an address or a query and not a sentence.
  bool query_field = false;
  tq_types::LanguageConfig language;
  /// These two have passed the context guard.
  std::optional<std::string> context;
  std::optional<std::string> selected_text;
  /// For developer mode. Nothing means the workspace that was last indexed, if any.
  std::optional<std::string> workspace_root;
  /// Nothing means the first profile of the category, if any.
  std::optional<tq_base::Uuid> tone_profile_id;
};

/// Runs the text pipeline with the user's dictionary, snippets, tone, style and models, and acts on a spoken command
/// at the end. It stores nothing.
TqResult<tq_pipeline::PipelineOutput> clean_up(AppState& state, const CleanUpRequest& request);

}  // namespace tq_desktop
