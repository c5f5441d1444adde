#include "tq_pipeline/tone.hpp"

#include "punctuation.hpp"
#include "tokens.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_pipeline {
namespace {

using tq_types::AppCategory;
using tq_types::CasingStyle;
using tq_types::FormalityLevel;
using tq_types::ToneProfile;

struct Contraction {
  std::string_view word;
  std::string_view expansion;
  /// What it stands for before "been" and "got", where that differs.
  std::string_view perfect;
};

constexpr Contraction kContractions[] = {{"gonna", "going to"},
                                         {"wanna", "want to"},
                                         {"gotta", "got to"},
                                         {"can't", "cannot"},
                                         {"won't", "will not"},
                                         {"don't", "do not"},
                                         {"doesn't", "does not"},
                                         {"didn't", "did not"},
                                         {"isn't", "is not"},
                                         {"aren't", "are not"},
                                         {"wasn't", "was not"},
                                         {"weren't", "were not"},
                                         {"haven't", "have not"},
                                         {"hasn't", "has not"},
                                         {"hadn't", "had not"},
                                         {"wouldn't", "would not"},
                                         {"couldn't", "could not"},
                                         {"shouldn't", "should not"},
                                         {"it's", "it is", "it has"},
                                         {"that's", "that is", "that has"},
                                         {"there's", "there is", "there has"},
                                         {"i'm", "I am"},
                                         {"you're", "you are"},
                                         {"we're", "we are"},
                                         {"they're", "they are"},
                                         {"i've", "I have"},
                                         {"we've", "we have"},
                                         {"they've", "they have"},
                                         {"i'll", "I will"},
                                         {"we'll", "we will"}};

/// Keeps the line breaks, and hands each line to `rule` without its indentation.
std::string rewrite_lines(std::string_view text, std::string (*rule)(std::string_view line)) {
  std::string rewritten;
  while (!text.empty()) {
    const std::string_view content = tq_base::trim_start(text);
    const std::string_view line = content.substr(0, first_line_bytes(content));
    rewritten.append(text_before(text, content)).append(rule(line));
    text = content.substr(line.size());
  }
  return rewritten;
}

bool is_emoji_part(char32_t c) {
  constexpr std::u32string_view kOthers = U"\u231A\u231B\u200D\uFE0E\uFE0F";
  return is_pictograph(c) || (c >= 0x23E9 && c <= 0x23FA) || kOthers.contains(c);
}

std::string remove_emojis(std::string_view line) {
  std::u32string chars = tq_base::decode_utf8(line);
  std::erase_if(chars, is_emoji_part);
  return tidy_punctuation_spacing(tq_base::encode_utf8(chars));
}

std::string expand_contraction(std::string_view word, std::string_view next_word) {
  const TokenParts parts = split_leading_trailing_punct(word);
  const auto* found = std::ranges::find(kContractions, tq_base::ascii::lowercased(parts.core), &Contraction::word);
  if (found == std::end(kContractions)) return std::string(word);

  const bool is_perfect =
      !found->perfect.empty() && parts.trailing.empty() && is_one_of(comparison_form(next_word), {"been", "got"});
  const std::string expansion(is_perfect ? found->perfect : found->expansion);
  return parts.with_core(starts_uppercase(parts.core) ? capitalize_first(expansion) : expansion);
}

std::string formalize(std::string_view line) {
  const std::vector<std::string_view> words = tq_base::split_whitespace(line);
  std::vector<std::string> expanded;
  expanded.reserve(words.size());
  for (std::size_t at = 0; at < words.size(); ++at) {
    expanded.push_back(expand_contraction(words[at], at + 1 < words.size() ? words[at + 1] : ""));
  }
  return tq_base::replace_all(collapse_repeated_punct(tq_base::join(expanded, " "), '!', '!'), "!", ".");
}

std::string apply_formality(std::string_view text, FormalityLevel formality) {
  if (formality == FormalityLevel::Formal) return rewrite_lines(text, formalize);
  if (formality == FormalityLevel::Technical) return collapse_repeated_punct(text, '!', '.');
  return collapse_repeated_punct(collapse_repeated_punct(text, '!', '!'), '?', '?');
}

std::string to_sentence_case(std::string_view text) {
  constexpr std::u32string_view kOpeners = U"\"'([";
  std::string cased;
  bool at_sentence_start = true;
  while (!text.empty()) {
    const auto [c, size] = tq_base::first_char(text);
    // A letter that clings to the mark continues a name, as in "example.com".
    const bool capitalize = at_sentence_start && tq_base::is_alphabetic(c) && !ends_with_any(cased, kSentenceMarks);
    const std::string_view character = text.substr(0, size);
    cased += capitalize ? tq_base::to_uppercase(character) : std::string(character);
    if (c == '\n' || starts_with_any(character, kSentenceMarks)) {
      at_sentence_start = true;
    } else if (!tq_base::is_whitespace(c) && !kOpeners.contains(c)) {
      at_sentence_start = false;
    }
    text.remove_prefix(size);
  }
  return cased;
}

std::string apply_profile(std::string text, const ToneProfile& tone) {
  if (!tone.allow_emojis) text = rewrite_lines(text, remove_emojis);
  text = apply_formality(text, tone.formality);
  if (tone.casing == CasingStyle::SentenceCase) return to_sentence_case(text);
  if (tone.casing == CasingStyle::Lowercase) return tq_base::to_lowercase(text);
  return text;
}

bool drops_period(const TrailingPeriodPolicy& policy, AppCategory category) {
  const bool is_chat = category == AppCategory::WorkChat || (policy.also_social && category == AppCategory::Social);
  return policy.enabled && (policy.everywhere || is_chat);
}

}  // namespace

std::string apply_tone_post_rules(std::string_view text, const std::optional<ToneProfile>& tone,
                                  const TrailingPeriodPolicy& policy) {
  std::string shaped(tq_base::trim(text));
  if (tone) shaped = apply_profile(std::move(shaped), *tone);
  const bool drop = drops_period(policy, tone ? tone->app_category : AppCategory::Unknown);
  return std::string(tq_base::trim(drop ? drop_single_trailing_period(shaped) : shaped));
}

}  // namespace tq_pipeline
