#include "tq_pipeline/style_memory.hpp"

#include <format>

namespace tq_pipeline {
namespace {

std::string_view describe_sentences(float average_words) {
  if (average_words < 10) return "short, crisp sentences";
  if (average_words > 18) return "detailed, multi-clause sentences";
  return "medium-length, balanced sentences";
}

}  // namespace

std::string build_style_trait_prompt(const StyleMetrics& metrics) {
  if (metrics.sample_count == 0) return "Write clearly and naturally with balanced sentence length.";

  std::string prompt =
      std::format("Match the user's style ({} samples): use {} (avg {:.1f} words/sentence) and {}.",
                  metrics.sample_count, describe_sentences(metrics.avg_sentence_words), metrics.avg_sentence_words,
                  metrics.uses_contractions ? "prefer natural contractions" : "avoid contractions and use full forms");
  if (metrics.greeting) prompt += " Typical greeting: \"" + *metrics.greeting + "\".";
  if (metrics.signoff) prompt += " Typical sign-off: \"" + *metrics.signoff + "\".";
  if (metrics.list_ratio >= 0.4f) prompt += " Frequently structure multi-item points as bulleted or numbered lists.";
  if (metrics.exclamations_per_sentence >= 0.25f) prompt += " Use warm exclamation marks selectively for enthusiasm.";
  if (metrics.exclamations_per_sentence == 0) prompt += " Avoid exclamation marks.";
  prompt += metrics.emoji_per_100_words >= 1 ? " Light emoji usage is acceptable." : " Do not add emojis.";
  return prompt;
}

tq_types::WritingStyleProfile analyze_writing_samples_for(std::span<const std::string> samples, std::string_view name,
                                                          tq_types::AppCategory app_category,
                                                          const tq_base::Clock& clock) {
  const StyleMetrics metrics = compute_style_metrics(samples);
  return {
      .id = tq_base::Uuid::random(),
      .name = std::string(name),
      .app_category = app_category,
      .avg_sentence_words = metrics.avg_sentence_words,
      .uses_contractions = metrics.uses_contractions,
      .greeting_style = metrics.greeting,
      .signoff_style = metrics.signoff,
      .style_summary_prompt = build_style_trait_prompt(metrics),
      .sample_count = metrics.sample_count,
      .updated_at = clock.now(),
  };
}

}  // namespace tq_pipeline
