#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tq_base/clock.hpp"
#include "tq_types/personalization.hpp"

namespace tq_pipeline {

/// What was measured in samples of the user's writing. Blank samples don't count.
struct StyleMetrics {
  std::optional<std::string> greeting;
  std::optional<std::string> signoff;
  std::uint64_t word_count = 0;
  std::uint64_t sentence_count = 0;
  std::uint64_t contraction_count = 0;
  /// Word pairs that could have been contracted.
  std::uint64_t expanded_count = 0;
  std::uint32_t sample_count = 0;
  float avg_sentence_words = 0;
  float contraction_ratio = 0;
  float exclamations_per_sentence = 0;
  float emoji_per_100_words = 0;
  /// The share of samples that hold a list.
  float list_ratio = 0;
  bool uses_contractions = false;
};

StyleMetrics compute_style_metrics(std::span<const std::string> samples);

/// The style as an instruction to a model.
std::string build_style_trait_prompt(const StyleMetrics& metrics);

/// A profile with a fresh id.
tq_types::WritingStyleProfile analyze_writing_samples_for(std::span<const std::string> samples, std::string_view name,
                                                          tq_types::AppCategory app_category,
                                                          const tq_base::Clock& clock = tq_base::system_clock());

}  // namespace tq_pipeline
