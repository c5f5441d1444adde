#include <map>
#include <utility>

#include "punctuation.hpp"
#include "tokens.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/style_memory.hpp"

namespace tq_pipeline {
namespace {

namespace ascii = tq_base::ascii;

constexpr WordList kGreetings = {
    "good morning", "good afternoon", "good evening", "hey team", "hi team", "hello team", "hey",
    "hi",           "hello",          "dear"};
constexpr WordList kSignoffs = {"best regards", "kind regards", "warm regards", "thank you", "thanks", "best",
                                "cheers",       "regards",      "sincerely",    "talk soon", "warmly"};

constexpr WordList kContractionForms = {
    "i'm",    "you're", "we're",   "they're", "he's",    "she's",  "it's",     "that's",   "there's",   "what's",
    "who's",  "i've",   "you've",  "we've",   "they've", "i'll",   "you'll",   "we'll",    "they'll",   "it'll",
    "i'd",    "you'd",  "we'd",    "they'd",  "can't",   "won't",  "don't",    "doesn't",  "didn't",    "isn't",
    "aren't", "wasn't", "weren't", "haven't", "hasn't",  "hadn't", "wouldn't", "couldn't", "shouldn't", "let's"};
constexpr WordList kExpandedForms = {
    "i am",      "you are",  "we are",   "they are", "it is",     "that is",   "there is",  "i have", "we have",
    "they have", "i will",   "we will",  "will not", "do not",    "does not",  "did not",   "is not", "are not",
    "was not",   "were not", "have not", "has not",  "would not", "could not", "should not"};

constexpr float kContractionHabit = 0.25f;

using LabelCounts = std::map<std::string, std::size_t>;

/// What is counted on the way but not reported as a count.
struct Tally {
  LabelCounts greetings;
  LabelCounts signoffs;
  std::uint64_t samples_with_list = 0;
  std::uint64_t exclamations = 0;
  std::uint64_t emojis = 0;
};

std::vector<std::string> lowercase_lines(std::string_view sample) {
  std::vector<std::string> lines;
  for (const std::string_view line : tq_base::split_lines(sample)) {
    if (!tq_base::is_blank(line)) lines.push_back(ascii::lowercased(tq_base::trim(line)));
  }
  return lines;
}

bool is_end_of_formula(std::string_view rest) { return is_one_of(rest, {"", ",", "!"}); }

std::optional<std::string> greeting_label(std::string_view line) {
  for (const std::string_view opening : kGreetings) {
    if (!line.starts_with(opening)) continue;
    const std::string_view rest = line.substr(opening.size());
    if (!rest.empty() && !starts_with_any(rest, ",! ")) continue;
    const bool takes_name = opening == "dear" || (!opening.contains(' ') && !is_end_of_formula(rest));
    return capitalize_first(opening) + (takes_name ? " <name>," : ",");
  }
  return std::nullopt;
}

std::optional<std::string> signoff_label(std::string_view line) {
  for (const std::string_view closing : kSignoffs) {
    if (!line.starts_with(closing)) continue;
    const std::string_view rest = line.substr(closing.size());
    if (is_end_of_formula(rest) || rest.starts_with(", ")) return capitalize_first(closing) + ",";
  }
  return std::nullopt;
}

void count_formulas(std::span<const std::string> lines, Tally& tally) {
  if (const auto greeting = greeting_label(lines.front())) ++tally.greetings[*greeting];
  std::optional<std::string> signoff = signoff_label(lines.back());
  // The last line is often the writer's name.
  if (!signoff && lines.size() > 1) signoff = signoff_label(lines[lines.size() - 2]);
  if (signoff) ++tally.signoffs[*signoff];
}

bool is_list_line(std::string_view line) {
  if (line.starts_with("- ") || line.starts_with("* ") || line.starts_with("• ")) return true;
  const std::size_t digits = line.find_first_not_of("0123456789");
  return digits > 0 && digits != line.npos && is_one_of(line.substr(digits, 2), {". ", ") "});
}

void count_words(std::string_view sample, StyleMetrics& metrics) {
  std::string previous;
  for (const std::string_view token : tq_base::split_whitespace(sample)) {
    std::string word = comparison_form(token);
    if (word.empty()) continue;
    ++metrics.word_count;
    metrics.contraction_count += is_one_of(word, kContractionForms);
    metrics.expanded_count += is_one_of(previous + ' ' + word, kExpandedForms);
    previous = std::move(word);
  }
}

/// A run of marks counts once, also with white space in it.
std::uint64_t count_sentence_ends(std::u32string_view chars) {
  std::uint64_t ends = 0;
  bool in_run = false;
  for (const char32_t c : chars) {
    if (tq_base::is_whitespace(c)) continue;
    const bool is_mark = c == '.' || c == '!' || c == '?';
    ends += is_mark && !in_run;
    in_run = is_mark;
  }
  return ends;
}

void measure(std::string_view sample, StyleMetrics& metrics, Tally& tally) {
  const std::vector<std::string> lines = lowercase_lines(sample);
  const std::u32string chars = tq_base::decode_utf8(sample);
  const std::uint64_t list_lines = std::ranges::count_if(lines, is_list_line);

  ++metrics.sample_count;
  metrics.sentence_count += std::max({count_sentence_ends(chars), list_lines, std::uint64_t{1}});
  count_words(sample, metrics);
  count_formulas(lines, tally);
  tally.samples_with_list += list_lines > 0;
  tally.exclamations += std::ranges::count(chars, U'!');
  tally.emojis += std::ranges::count_if(chars, is_pictograph);
}

/// Among equals the smallest label, which the map puts first.
std::optional<std::string> pick_dominant(const LabelCounts& counts) {
  if (counts.empty()) return std::nullopt;
  return std::ranges::max_element(counts, {}, &LabelCounts::value_type::second)->first;
}

float rate(std::uint64_t count, std::uint64_t total) {
  return total == 0 ? 0 : static_cast<float>(count) / static_cast<float>(total);
}

}  // namespace

StyleMetrics compute_style_metrics(std::span<const std::string> samples) {
  StyleMetrics metrics;
  Tally tally;
  for (const std::string& sample : samples) {
    if (!tq_base::is_blank(sample)) measure(sample, metrics, tally);
  }
  metrics.greeting = pick_dominant(tally.greetings);
  metrics.signoff = pick_dominant(tally.signoffs);
  metrics.avg_sentence_words = rate(metrics.word_count, metrics.sentence_count);
  metrics.contraction_ratio = rate(metrics.contraction_count, metrics.contraction_count + metrics.expanded_count);
  metrics.exclamations_per_sentence = rate(tally.exclamations, metrics.sentence_count);
  metrics.emoji_per_100_words = rate(tally.emojis, metrics.word_count) * 100;
  metrics.list_ratio = rate(tally.samples_with_list, metrics.sample_count);
  metrics.uses_contractions = metrics.contraction_ratio >= kContractionHabit;
  return metrics;
}

}  // namespace tq_pipeline
