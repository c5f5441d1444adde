#pragma once

#include <memory>
#include <stop_token>

#include "tq_base/clock.hpp"
#include "tq_pipeline/tone.hpp"
#include "tq_pipeline/triggers.hpp"
#include "tq_types/dictation.hpp"
#include "tq_types/error.hpp"
#include "tq_types/personalization.hpp"

namespace tq_pipeline {

enum class ModelTier { Deterministic, Fast, Deep };
TQ_ENUM_NAMES(ModelTier, "deterministic", "fast", "deep")

/// What the pipeline needs of a model. Several runs may call one client at a time.
class LlmClient {
 public:
  virtual ~LlmClient() = default;

  /// Asked after the run's last call, and reported as its `model_id`.
  virtual std::string id() const = 0;
  virtual tq_types::TqResult<std::string> complete(std::string_view system_prompt, std::string_view user_prompt,
                                                   std::stop_token stop) const = 0;
};

struct PipelineInput {
  tq_base::Uuid request_id;
  tq_types::DictationMode mode{};
  std::string raw_text;
  tq_types::LanguageConfig language;
  std::vector<tq_types::DictionaryEntry> dictionary;
  std::vector<tq_types::Snippet> snippets;
  tq_types::SnippetVariables snippet_variables;
  /// The workspace's files ("@src/main.rs") and symbols, for developer mode.
  std::vector<std::string> workspace_references;
  /// The text around the cursor, already passed through the context guard.
  std::optional<std::string> context;
  std::optional<std::string> selected_text;
  std::optional<tq_types::ToneProfile> tone;
  std::optional<tq_types::WritingStyleProfile> writing_style;
};

struct PipelineOutput {
  /// May be empty.
  std::string final_text;
  /// The client's id, or "deterministic" or "deterministic-snippet" when no model was called.
  std::string model_id;
  ModelTier tier_used = ModelTier::Deterministic;
  tq_base::Uuid request_id;
  std::uint64_t latency_ms = 0;
  std::uint32_t fillers_removed = 0;
  std::uint32_t self_corrections_applied = 0;
  /// Before and after the model together.
  std::uint32_t dictionary_replacements = 0;
  std::vector<std::string> dev_references_resolved;
  std::optional<tq_base::Uuid> snippet_id;
  /// Zero unless a long Scribe dictation was cut into chunks.
  std::size_t scribe_chunks = 0;
  /// The spoken command that ended the transcript. Acting on it is up to the caller.
  std::optional<VoiceTriggerKind> voice_trigger;
};

/// Turns a raw transcript into the text to insert. It keeps nothing between runs, and its defaults are the
/// application's: only the two clients must be given.
struct DictationPipeline {
  std::shared_ptr<const LlmClient> fast;
  std::shared_ptr<const LlmClient> deep;
  /// The fast tier takes only dictations with fewer words.
  std::size_t fast_max_words = 25;
  std::size_t scribe_chunk_words = 350;
  /// Words beyond the last chunk reach the text as they were spoken.
  std::size_t scribe_max_chunks = 24;
  std::size_t vocab_hint_max_chars = 800;
  TrailingPeriodPolicy trailing_period;
  VoiceTriggerSwitches voice_triggers;

  /// Fails with the first error of a model call, unchanged: there is no retry and no fallback. After `stop` it makes
  /// no further call and fails with `Inference`.
  tq_types::TqResult<PipelineOutput> process(const PipelineInput& input, std::stop_token stop = {},
                                             const tq_base::Clock& clock = tq_base::system_clock()) const;
};

}  // namespace tq_pipeline
