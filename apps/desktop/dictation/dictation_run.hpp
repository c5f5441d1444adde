#pragma once

#include "state/app_state.hpp"
#include "tq_pipeline/router.hpp"

// The road from a transcript to a stored record, which a live dictation and the Hub's pipeline runner share.
namespace tq_desktop {

/// Where the text is going. Nothing here has passed the context guard yet.
struct FocusedTarget {
  tq_types::SecurityContext application;
  std::optional<std::string> surrounding_text;
  std::optional<std::string> selected_text;
  /// Its last characters, to join the new text to.
  std::optional<std::string> text_before_caret;
};

struct DictationJob {
  tq_types::DictationMode mode{};
  std::string raw_transcript;
  FocusedTarget target;
  tq_types::LanguageConfig language;
  std::optional<std::string> workspace_root;
  std::string stt_provider_id;
  std::optional<std::string> detected_language;
  std::uint64_t audio_duration_ms = 0;
  /// When the user began to wait for the text.
  tq_base::Instant started;
};

struct RunDictationResult {
  tq_types::DictationRecord record;
  tq_types::LiveContextInspection inspection;
  tq_pipeline::ModelTier tier_used{};
  std::uint32_t self_corrections_applied = 0;
  std::uint32_t dictionary_replacements = 0;
  std::vector<std::string> dev_references_resolved;
  bool persisted = false;
  std::optional<tq_base::Uuid> snippet_id;

  TQ_JSON_RECORD(RunDictationResult, record, inspection, tier_used, self_corrections_applied, dictionary_replacements,
                 dev_references_resolved, persisted)
};

/// Applies the context guard and cleans the transcript. A blocked dictation still runs, with no context or selection.
TqResult<RunDictationResult> process_dictation(AppState& state, const DictationJob& job);

/// Stores the record, unless it was blocked or the retention policy keeps nothing, and audits the dictation.
TqResult<void> keep_dictation(AppState& state, RunDictationResult& dictation);

std::uint32_t count_words(std::string_view text);

}  // namespace tq_desktop
