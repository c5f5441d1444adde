#include "punctuation.hpp"

#include "tokens.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_pipeline {
namespace {

constexpr WordList kAbbreviations = {"vs.",  "mr.",  "ms.",  "dr.",  "etc.", "e.g.",
                                     "i.e.", "mrs.", "inc.", "ltd.", "prof."};

bool is_dotted_name(std::string_view token) {
  const std::size_t dots = token.find_first_not_of('.');
  if (dots == 0 || dots == token.npos) return false;
  const char32_t next = tq_base::first_char(token.substr(dots)).value;
  return tq_base::is_alphanumeric(next) || next == '/';
}

}  // namespace

std::string capitalize_first(std::string_view text) {
  const std::string_view first = tq_base::first_chars(text, 1);
  return tq_base::to_uppercase(first).append(text.substr(first.size()));
}

bool starts_uppercase(std::string_view text) {
  return !text.empty() && tq_base::is_uppercase(tq_base::first_char(text).value);
}

std::string collapse_repeated_punct(std::string_view text, char mark, char replacement) {
  std::string collapsed;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at > 0 && text[at] == mark && text[at - 1] == mark) {
      collapsed.back() = replacement;
    } else {
      collapsed += text[at];
    }
  }
  return collapsed;
}

std::string tidy_punctuation_spacing(std::string_view text) {
  std::string tidy;
  for (const std::string_view token : tq_base::split_whitespace(text)) {
    const bool clings = starts_with_any(token, kBreakMarks) && !is_dotted_name(token);
    if (!tidy.empty() && !clings) tidy += ' ';
    tidy += token;
  }
  return tidy;
}

std::string_view drop_single_trailing_period(std::string_view text) {
  text = tq_base::trim_end(text);
  if (!text.ends_with('.') || text.ends_with("..")) return text;
  if (is_one_of(tq_base::ascii::lowercased(tq_base::split_whitespace(text).back()), kAbbreviations)) return text;
  return tq_base::trim_end(text.substr(0, text.size() - 1));
}

}  // namespace tq_pipeline
