#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tq_types/security.hpp"

namespace tq_types {

enum class DictionarySource { Manual, AutoLearnedFromEdit, DeveloperAstSymbol, ImportedTeamBundle };
TQ_ENUM_NAMES(DictionarySource, "manual", "auto_learned_from_edit", "developer_ast_symbol", "imported_team_bundle")

enum class CasingStyle { Standard, SentenceCase, Lowercase };
TQ_ENUM_NAMES(CasingStyle, "standard", "sentence_case", "lowercase")

enum class FormalityLevel { Casual, Neutral, Formal, Technical };
TQ_ENUM_NAMES(FormalityLevel, "casual", "neutral", "formal", "technical")

struct DictionaryEntry {
  tq_base::Uuid id;
  std::string term;
  std::vector<std::string> spoken_aliases;
  /// Matching always ignores case; this says whether a word that differs only in case is rewritten.
  bool case_sensitive = false;
  DictionarySource source{};
  /// Of two entries that claim one word, the more frequent wins.
  std::uint32_t frequency = 0;
  tq_base::Timestamp created_at;

  bool operator==(const DictionaryEntry&) const = default;
  TQ_JSON_RECORD(DictionaryEntry, id, term, spoken_aliases, case_sensitive, source, frequency, created_at)
};

/// A spoken shortcut for a template.
struct Snippet {
  tq_base::Uuid id;
  std::string trigger_phrase;
  std::string expansion_template;
  bool enabled = true;
  std::uint64_t usage_count = 0;
  tq_base::Timestamp updated_at;

  bool operator==(const Snippet&) const = default;
  TQ_JSON_RECORD(Snippet, id, trigger_phrase, expansion_template, enabled, usage_count, updated_at)
};

struct ToneProfile {
  tq_base::Uuid id;
  std::string name;
  AppCategory app_category = AppCategory::Unknown;
  FormalityLevel formality = FormalityLevel::Neutral;
  CasingStyle casing = CasingStyle::Standard;
  bool allow_emojis = false;
  std::string custom_instructions;

  bool operator==(const ToneProfile&) const = default;
  TQ_JSON_RECORD(ToneProfile, id, name, app_category, formality, casing, allow_emojis, custom_instructions)
};

/// A style learned from the user's own writing.
struct WritingStyleProfile {
  tq_base::Uuid id;
  std::string name;
  AppCategory app_category = AppCategory::Unknown;
  float avg_sentence_words = 0;
  bool uses_contractions = false;
  std::optional<std::string> greeting_style;
  std::optional<std::string> signoff_style;
  std::string style_summary_prompt;
  std::uint32_t sample_count = 0;
  tq_base::Timestamp updated_at;

  bool operator==(const WritingStyleProfile&) const = default;
  TQ_JSON_RECORD(WritingStyleProfile, id, name, app_category, avg_sentence_words, uses_contractions, greeting_style,
                 signoff_style, style_summary_prompt, sample_count, updated_at)
};

/// What a snippet's placeholders stand for.
struct SnippetVariables {
  std::string date;
  std::string time;
  std::string datetime;
  std::optional<std::string> clipboard;
  std::optional<std::string> selection;
};

/// Fills "{{date}}", "{{time}}", "{{datetime}}", "{{clipboard}}" and "{{selection}}". All else stays as written, and
/// what was filled in is never scanned again.
std::string render_snippet_template(std::string_view template_text, const SnippetVariables& variables);

}  // namespace tq_types
