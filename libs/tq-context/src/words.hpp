#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq_context {

/// One word of a dictated text.
struct WordSpan {
  /// A part of that text, without the quotes, brackets and marks around it.
  std::string_view text;
  std::string lower;
  /// Punctuation followed, so no reference goes on past it.
  bool ends_clause = false;

  /// A word of the sentence, which ends a name.
  bool is_boundary() const;
  /// Unusual enough to be a reference on its own.
  bool looks_like_identifier() const;
};

std::vector<WordSpan> split_words(std::string_view text);

}  // namespace tq_context
