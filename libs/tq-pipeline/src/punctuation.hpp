#pragma once

#include <string>
#include <string_view>

namespace tq_pipeline {

/// Skips nothing: a text that begins with a space or a mark stays as it is.
std::string capitalize_first(std::string_view text);

bool starts_uppercase(std::string_view text);

/// Replaces each run of two or more `mark`s. A single one stays.
std::string collapse_repeated_punct(std::string_view text, char mark, char replacement);

/// One line with single spaces and none before a mark, unless that mark begins a word: ".env", "./build", ".5".
std::string tidy_punctuation_spacing(std::string_view text);

/// An ellipsis and a known abbreviation keep theirs. Trims the end.
std::string_view drop_single_trailing_period(std::string_view text);

}  // namespace tq_pipeline
