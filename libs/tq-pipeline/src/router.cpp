#include "tq_pipeline/router.hpp"

#include <format>

#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/chunking.hpp"
#include "tq_pipeline/cleaner.hpp"
#include "tq_pipeline/developer.hpp"
#include "tq_pipeline/dictionary.hpp"
#include "tq_pipeline/fencing.hpp"
#include "tq_pipeline/prompts.hpp"
#include "tq_pipeline/snippets.hpp"

namespace tq_pipeline {
namespace {

using tq_types::DictationMode;
using tq_types::TqError;
using tq_types::TqResult;

/// One dictation on its way through the stages. Each rewrites the text and notes what it did in the output.
class Run {
 public:
  Run(const DictationPipeline& pipeline, const PipelineInput& input, std::stop_token stop)
      : pipeline_(pipeline), input_(input), stop_(std::move(stop)) {}

  TqResult<PipelineOutput> all_stages() && {
    cut_voice_command();
    if (tq_base::is_blank(text_)) return std::move(output_);

    output_.fillers_removed = clean(strip_fillers_deterministic);
    output_.self_corrections_applied = clean(apply_backtracking_heuristics);
    if (!expand_snippet()) {
      const DictionaryIndex dictionary(input_.dictionary);
      apply_dictionary(dictionary);
      if (input_.mode == DictationMode::Developer) write_developer_identifiers();
      TQ_CHECK(rewrite_with_model());
      apply_dictionary(dictionary);
    }
    output_.final_text = apply_tone_post_rules(text_, input_.tone, pipeline_.trailing_period);
    return std::move(output_);
  }

 private:
  void cut_voice_command() {
    VoiceTriggerResult found = detect_voice_trigger(input_.raw_text, pipeline_.voice_triggers);
    text_ = std::move(found.remaining_text);
    output_.voice_trigger = found.kind;
  }

  std::uint32_t clean(CleanedText (*stage)(std::string_view)) {
    CleanedText cleaned = stage(text_);
    text_ = std::move(cleaned.text);
    return cleaned.count;
  }

  bool expand_snippet() {
    if (input_.mode == DictationMode::Command) return false;
    std::optional<SnippetMatch> match = match_snippet(text_, input_.snippets, input_.snippet_variables);
    if (!match) return false;
    text_ = std::move(match->expansion);
    output_.snippet_id = match->snippet_id;
    output_.model_id = "deterministic-snippet";
    return true;
  }

  void apply_dictionary(const DictionaryIndex& dictionary) {
    DictionaryApplyResult applied = dictionary.apply(text_);
    text_ = std::move(applied.text);
    output_.dictionary_replacements += applied.replacement_count;
  }

  void write_developer_identifiers() {
    DeveloperText written = normalize_dev_identifiers(text_, input_.workspace_references);
    text_ = std::move(written.text);
    output_.dev_references_resolved = std::move(written.references);
  }

  TqResult<void> rewrite_with_model() {
    const std::size_t words = tq_base::split_whitespace(text_).size();
    output_.tier_used = choose_tier(words);
    const std::string hint = build_vocab_hint(input_.dictionary, pipeline_.vocab_hint_max_chars);
    const bool in_chunks = input_.mode == DictationMode::Scribe && words > pipeline_.scribe_chunk_words;
    TQ_TRY(text_, in_chunks ? complete_in_chunks(hint) : complete_at_once(hint));
    output_.model_id = client().id();
    return {};
  }

  ModelTier choose_tier(std::size_t words) const {
    const bool is_plain = input_.mode == DictationMode::Dictate || input_.mode == DictationMode::Whisper;
    const bool is_simple = is_plain && words < pipeline_.fast_max_words && !input_.language.translate_to;
    return is_simple ? ModelTier::Fast : ModelTier::Deep;
  }

  TqResult<std::string> complete_at_once(std::string_view hint) const {
    return complete(build_system_prompt(input_, hint, output_.dev_references_resolved, false),
                    build_fenced_user_prompt(text_, input_.context, input_.selected_text));
  }

  TqResult<std::string> complete_in_chunks(std::string_view hint) {
    const auto [chunks, overflow] =
        chunk_text_by_words(text_, pipeline_.scribe_chunk_words, pipeline_.scribe_max_chunks);
    output_.scribe_chunks = chunks.size();

    const std::string map_prompt = build_scribe_map_system_prompt(hint, input_.language);
    std::vector<std::string> notes;
    for (const std::string& chunk : chunks) {
      const std::string heading = std::format("Chunk {} of {}:\n", notes.size() + 1, chunks.size());
      TQ_TRY(std::string note, complete(map_prompt, heading + fence_untrusted_transcript(chunk)));
      notes.push_back(std::move(note));
    }

    TQ_TRY(std::string merged,
           complete(build_system_prompt(input_, hint, output_.dev_references_resolved, true),
                    build_fenced_user_prompt(tq_base::join(notes, "\n\n"), input_.context, std::nullopt)));
    if (!overflow.empty()) merged += "\n\n" + overflow;
    return merged;
  }

  TqResult<std::string> complete(std::string_view system_prompt, std::string_view user_prompt) const {
    if (stop_.stop_requested()) return tq_types::fail(TqError::Inference, "dictation processing was cancelled");
    return client().complete(system_prompt, user_prompt, stop_);
  }

  const LlmClient& client() const { return output_.tier_used == ModelTier::Fast ? *pipeline_.fast : *pipeline_.deep; }

  const DictationPipeline& pipeline_;
  const PipelineInput& input_;
  const std::stop_token stop_;
  std::string text_;
  PipelineOutput output_{.model_id = "deterministic", .request_id = input_.request_id};
};

}  // namespace

TqResult<PipelineOutput> DictationPipeline::process(const PipelineInput& input, std::stop_token stop,
                                                    const tq_base::Clock& clock) const {
  const tq_base::Instant start = clock.instant();
  TQ_TRY(PipelineOutput output, Run(*this, input, std::move(stop)).all_stages());
  output.latency_ms = clock.elapsed_ms_since(start);
  return output;
}

}  // namespace tq_pipeline
