#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tq_types/error.hpp"
#include "tq_types/personalization.hpp"

namespace tq_pipeline {

struct SnippetMatch {
  std::string trigger_phrase;
  /// The rendered template, cut to 4000 characters.
  std::string expansion;
  tq_base::Uuid snippet_id;
};

/// The words in lower case, without the punctuation around them.
std::string normalize_snippet_cue(std::string_view text);

/// The most used of the enabled, valid snippets whose trigger is the whole transcript, or all of it after "insert",
/// "expand" or "snippet".
std::optional<SnippetMatch> match_snippet(std::string_view transcript, std::span<const tq_types::Snippet> snippets,
                                          const tq_types::SnippetVariables& variables);

/// A trigger has 1 to 60 characters once trimmed, a template at most 4000.
tq_types::TqResult<void> validate_snippet(const tq_types::Snippet& snippet);

}  // namespace tq_pipeline
