#include <utility>

#include "punctuation.hpp"
#include "tokens.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/cleaner.hpp"

namespace tq_pipeline {
namespace {

namespace ascii = tq_base::ascii;

constexpr WordList kFillerPhrases = {"you know", "i mean", "like", "basically", "literally", "sort of", "kind of"};
constexpr WordList kHesitations = {"um", "uh", "er", "ah", "umm", "uhh", "erm", "ahh", "hmm", "ummm", "uhhh", "hmmm"};

bool starts_with_filler(std::string_view text, std::string_view phrase) {
  return ascii::starts_with_ignoring_case(text, phrase) && starts_with_any(text.substr(phrase.size()), kBreakMarks);
}

bool starts_with_any_filler(std::string_view text) {
  return std::ranges::any_of(kFillerPhrases, [&](auto phrase) { return starts_with_filler(text, phrase); });
}

void remove_comma_led(std::string_view phrase, CleanedText& cleaned) {
  constexpr std::string_view kLead = ", ";
  std::string kept;
  std::string_view rest = cleaned.text;
  for (std::size_t lead; (lead = rest.find(kLead)) != rest.npos;) {
    kept += rest.substr(0, lead);
    rest.remove_prefix(lead + kLead.size());
    if (!starts_with_filler(rest, phrase)) {
      kept += kLead;
      continue;
    }
    const char mark = rest[phrase.size()];
    rest.remove_prefix(phrase.size() + 1);
    // The next filler of a chain needs the comma to be found in its turn.
    if (mark != ',' || starts_with_any_filler(tq_base::trim_start(rest))) kept += mark;
    ++cleaned.count;
  }
  kept += rest;
  cleaned.text = std::move(kept);
}

void end_sentence(std::string& word, char mark) {
  if (ends_with_any(word, kSentenceMarks)) return;
  if (word.ends_with(',')) word.pop_back();
  if (!word.ends_with(mark)) word += mark;
}

/// Leaves the hesitation's punctuation to the words before it. True when the next word takes a capital.
bool drop_hesitation(const TokenParts& hesitation, std::vector<std::string>& kept) {
  if (kept.empty()) return true;
  if (const auto mark = hesitation.trailing.find_first_of(kSentenceMarks); mark != std::string_view::npos) {
    end_sentence(kept.back(), hesitation.trailing[mark]);
    return true;
  }
  if (hesitation.trailing.contains(',') && kept.back().ends_with(',')) kept.back().pop_back();
  return starts_uppercase(hesitation.core);
}

void remove_hesitations(CleanedText& cleaned) {
  const std::vector<std::string_view> tokens = tq_base::split_whitespace(cleaned.text);
  std::vector<std::string> kept;
  kept.reserve(tokens.size());
  bool capitalize_next = false;
  for (const std::string_view token : tokens) {
    const TokenParts parts = split_leading_trailing_punct(token);
    if (is_one_of(ascii::lowercased(parts.core), kHesitations)) {
      capitalize_next |= drop_hesitation(parts, kept);
      ++cleaned.count;
      continue;
    }
    const bool capitalize = std::exchange(capitalize_next, false);
    if (token.starts_with(',') && !kept.empty() && kept.back().ends_with(',')) continue;
    kept.push_back(capitalize ? parts.with_core(capitalize_first(parts.core)) : std::string(token));
  }
  cleaned.text = tq_base::join(kept, " ");
}

}  // namespace

CleanedText strip_fillers_deterministic(std::string_view text) {
  CleanedText cleaned{std::string(text)};
  if (tq_base::is_blank(text)) return cleaned;

  for (const std::string_view phrase : kFillerPhrases) remove_comma_led(phrase, cleaned);
  remove_hesitations(cleaned);
  cleaned.text = tidy_punctuation_spacing(cleaned.text);
  return cleaned;
}

}  // namespace tq_pipeline
