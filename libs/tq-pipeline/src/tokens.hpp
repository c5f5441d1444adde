#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// How the stages see words. They differ in which marks belong to a word.
namespace tq_pipeline {

constexpr std::string_view kSentenceMarks = "!.?";
constexpr std::string_view kBreakMarks = "!,.:;?";

/// Three consecutive pieces of a token. One without any word character is all `leading`.
struct TokenParts {
  std::string_view leading;
  std::string_view core;
  std::string_view trailing;

  std::string with_core(std::string_view replacement) const;
};

/// The core runs from the first to the last character that is alphanumeric or one of the ASCII `word_marks`.
TokenParts split_around_core(std::string_view token, std::string_view word_marks);

/// For terms and identifiers.
inline TokenParts split_punct(std::string_view token) { return split_around_core(token, "_-"); }
/// For prose.
inline TokenParts split_leading_trailing_punct(std::string_view token) { return split_around_core(token, "'"); }

/// A word of prose as the word lists have it: its core with ASCII letters in lower case.
std::string comparison_form(std::string_view token);

/// A run between white space, split by `split_punct`.
struct Token : TokenParts {
  std::string_view raw;
  std::string lower_core;
};

std::vector<Token> tokenize(std::string_view text);

using WordList = std::initializer_list<std::string_view>;

inline bool is_one_of(std::string_view word, WordList words) { return std::ranges::contains(words, word); }

inline bool ends_with_any(std::string_view text, std::string_view marks) {
  return !text.empty() && marks.contains(text.back());
}

inline bool starts_with_any(std::string_view text, std::string_view marks) {
  return !text.empty() && marks.contains(text.front());
}

/// What lies between two pieces of one text.
inline std::string_view between(std::string_view first, std::string_view second) {
  return {first.end(), second.begin()};
}

/// All of `text` that comes before its `piece`.
inline std::string_view text_before(std::string_view text, std::string_view piece) {
  return {text.begin(), piece.begin()};
}

/// All of `text` from its `piece` on.
inline std::string_view text_from(std::string_view text, std::string_view piece) {
  return text.substr(text_before(text, piece).size());
}

/// The size of the first line, without the character that breaks it.
std::size_t first_line_bytes(std::string_view text);

inline bool has_line_break(std::string_view text) { return first_line_bytes(text) < text.size(); }

constexpr bool is_pictograph(char32_t c) { return (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF); }

}  // namespace tq_pipeline
