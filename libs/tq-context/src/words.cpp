#include "words.hpp"

#include <algorithm>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_context {
namespace {

namespace ascii = tq_base::ascii;

constexpr std::string_view kSeparators = " \t\n\f\r";
constexpr std::string_view kOpeningMarks = "\"'([";
constexpr std::string_view kClosingMarks = "\"!'),:;?].([";
constexpr std::size_t kMinPlainWordBytes = 5;

constexpr std::string_view kBoundaryWords[] = {
    "and",    "or",     "but",   "to",    "for",     "with", "in",     "on",    "from", "into", "that",
    "which",  "where",  "when",  "while", "because", "then", "please", "check", "open", "fix",  "update",
    "edit",   "delete", "call",  "use",   "using",   "look", "see",    "is",    "are",  "was",  "were",
    "should", "would",  "could", "can",   "will",    "the",  "a",      "an"};

constexpr std::string_view kCommonWords[] = {
    "about",  "after",  "again",   "allow",  "always", "another", "build",  "check", "clean",  "clear", "close",
    "could",  "create", "default", "delete", "error",  "every",   "files",  "first", "found",  "guard", "index",
    "input",  "match",  "model",   "other",  "parse",  "print",   "query",  "quick", "reset",  "right", "score",
    "search", "should", "start",   "state",  "status", "store",   "string", "style", "tests",  "their", "there",
    "these",  "thing",  "think",   "those",  "today",  "token",   "types",  "under", "update", "using", "value",
    "values", "where",  "which",   "while",  "world",  "would",   "write"};

std::u32string identifier_part(std::string_view word) {
  const auto belongs = [](char32_t c) { return tq_base::is_alphanumeric(c) || c == '-' || c == '.' || c == '_'; };
  std::u32string chars = tq_base::decode_utf8(word);
  while (!chars.empty() && !belongs(chars.back())) chars.pop_back();
  chars.erase(chars.begin(), std::ranges::find_if(chars, belongs));
  return chars;
}

}  // namespace

bool WordSpan::is_boundary() const { return std::ranges::contains(kBoundaryWords, lower); }

bool WordSpan::looks_like_identifier() const {
  const std::u32string chars = identifier_part(text);
  if (chars.find_first_of(U"_./") != chars.npos) return true;
  if (!chars.empty() && std::any_of(chars.begin() + 1, chars.end(), ascii::is_upper<char32_t>)) return true;
  return lower.size() >= kMinPlainWordBytes && !std::ranges::contains(kCommonWords, lower);
}

std::vector<WordSpan> split_words(std::string_view text) {
  std::vector<WordSpan> words;
  for (std::size_t start = text.find_first_not_of(kSeparators); start != text.npos;) {
    const std::string_view run = text.substr(start, text.find_first_of(kSeparators, start) - start);
    start = text.find_first_not_of(kSeparators, start + run.size());

    const std::size_t last = run.find_last_not_of(kClosingMarks);
    if (last == run.npos) continue;
    const std::string_view core = run.substr(0, last + 1).substr(run.find_first_not_of(kOpeningMarks));
    words.push_back({core, ascii::lowercased(core), last + 1 < run.size()});
  }
  return words;
}

}  // namespace tq_context
