#include <optional>
#include <span>

#include "punctuation.hpp"
#include "tokens.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/cleaner.hpp"

namespace tq_pipeline {
namespace {

constexpr std::uint32_t kMaxCorrections = 16;
constexpr std::size_t kMaxReplacementWords = 4;
constexpr std::size_t kAnchorReach = 5;

using Cues = std::initializer_list<WordList>;

constexpr Cues kRestartCues = {{"never", "mind"}, {"scratch", "that"}, {"forget", "that"}, {"ignore", "that"}};

constexpr Cues kCorrectionCues = {{"actually", "make", "that"},
                                  {"actually", "make", "it"},
                                  {"wait", "make", "that"},
                                  {"wait", "make", "it"},
                                  {"sorry", "make", "that"},
                                  {"sorry", "make", "it"},
                                  {"sorry", "i", "meant"},
                                  {"i", "meant", "to", "say"},
                                  {"no", "wait"},
                                  {"wait", "no"},
                                  {"or", "rather"}};

/// Words after which a corrected phrase tends to begin.
constexpr WordList kAnchorWords = {"at",   "on",     "in",   "to",   "for", "with", "from", "by",        "use",
                                   "pick", "choose", "call", "make", "set", "send", "meet", "scheduled", "is",
                                   "are",  "was",    "were", "be",   "the", "a",    "an"};

struct WordSpan {
  std::string_view raw;
  std::string lower;

  bool ends_sentence() const { return ends_with_any(raw, kSentenceMarks); }
  bool ends_clause() const { return ends_with_any(raw, kBreakMarks); }
  bool is_anchor() const { return is_one_of(lower, kAnchorWords); }
};
using Words = std::span<const WordSpan>;

std::vector<WordSpan> split_words(std::string_view text) {
  constexpr std::string_view kSeparators = " \t\n\r\f";
  std::vector<WordSpan> words;
  words.reserve(std::ranges::count(text, ' ') + 1);
  for (std::size_t start = text.find_first_not_of(kSeparators); start != text.npos;) {
    const std::string_view raw = text.substr(start, text.find_first_of(kSeparators, start) - start);
    words.push_back({raw, comparison_form(raw)});
    start = text.find_first_not_of(kSeparators, start + raw.size());
  }
  return words;
}

/// The word after the cue that begins at `at`. A cue that nothing follows is none.
std::optional<std::size_t> word_after_cue(Words words, std::size_t at, Cues cues) {
  for (const WordList cue : cues) {
    const std::size_t after = at + cue.size();
    if (after < words.size() && std::ranges::equal(words.subspan(at, cue.size()), cue, {}, &WordSpan::lower)) {
      return after;
    }
  }
  return std::nullopt;
}

std::size_t sentence_start(Words words, std::size_t at) {
  while (at > 0 && !words[at - 1].ends_sentence()) --at;
  return at;
}

std::size_t replacement_length(Words replacement) {
  const std::size_t most = std::min(replacement.size(), kMaxReplacementWords);
  std::size_t length = 1;
  while (length < most && !replacement[length - 1].ends_clause()) ++length;
  return length;
}

/// How many of the last words of `sentence` the replacement stands for.
std::size_t corrected_length(Words sentence, Words replacement) {
  const auto from_end = [&](std::size_t count) -> const WordSpan& { return sentence[sentence.size() - count]; };
  if (replacement.front().is_anchor()) {
    for (std::size_t length = 1; length <= std::min(sentence.size(), kAnchorReach); ++length) {
      if (from_end(length).lower == replacement.front().lower) return length;
    }
  }
  const std::size_t most = std::min(sentence.size(), replacement_length(replacement));
  std::size_t length = 1;
  while (length < most && !from_end(length + 1).ends_clause() && !from_end(length + 1).is_anchor()) ++length;
  return length;
}

std::optional<std::string> apply_restart(std::string_view text, Words words) {
  for (std::size_t cue = 1; cue < words.size(); ++cue) {
    const auto after = word_after_cue(words, cue, kRestartCues);
    if (!after) continue;
    const std::string prefix(text_before(text, words[sentence_start(words, cue)].raw));
    const std::string rest(tq_base::trim_start(text_from(text, words[*after].raw)));
    return prefix + (tq_base::is_blank(prefix) || prefix.ends_with(". ") ? capitalize_first(rest) : rest);
  }
  return std::nullopt;
}

std::optional<std::string> apply_correction(std::string_view text, Words words) {
  for (std::size_t cue = 1; cue < words.size(); ++cue) {
    const auto after = word_after_cue(words, cue, kCorrectionCues);
    if (!after) continue;
    const Words sentence = words.first(cue).subspan(sentence_start(words, cue));
    if (sentence.empty()) continue;
    const std::size_t discarded = cue - corrected_length(sentence, words.subspan(*after));
    const std::string prefix(tq_base::trim_end(text_before(text, words[discarded].raw)));
    const std::string rest(tq_base::trim_start(text_from(text, words[*after].raw)));
    return prefix.empty() ? capitalize_first(rest) : prefix + ' ' + rest;
  }
  return std::nullopt;
}

}  // namespace

CleanedText apply_backtracking_heuristics(std::string_view text) {
  CleanedText cleaned{std::string(text)};
  if (tq_base::is_blank(text)) return cleaned;

  for (; cleaned.count < kMaxCorrections; ++cleaned.count) {
    const std::vector<WordSpan> words = split_words(cleaned.text);
    std::optional<std::string> corrected = apply_restart(cleaned.text, words);
    if (!corrected) corrected = apply_correction(cleaned.text, words);
    if (!corrected) break;
    cleaned.text = std::move(*corrected);
  }
  cleaned.text = tidy_punctuation_spacing(cleaned.text);
  return cleaned;
}

}  // namespace tq_pipeline
