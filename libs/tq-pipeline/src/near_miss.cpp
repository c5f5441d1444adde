#include "near_miss.hpp"

#include <array>
#include <bit>

#include "tokens.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_pipeline {
namespace {

namespace ascii = tq_base::ascii;

constexpr std::size_t kMinChars = 4;
constexpr std::size_t kShortWordChars = 5;
constexpr std::size_t kLongWordChars = 8;
constexpr std::size_t kWordTailBytes = 4;
constexpr std::size_t kTermTailBytes = 6;

/// Everyday words, which are never taken for a near miss.
constexpr WordList kFuzzyStopWords = {
    "about", "after", "again", "against", "because", "before", "being", "between", "could", "doing", "during", "every",
    "first", "found", "great", "having",  "other",   "should", "since", "still",   "their", "there", "these",  "thing",
    "think", "those", "three", "through", "under",   "until",  "where", "which",   "while", "would", "never",  "night",
    "right", "small", "sound", "start",   "state",   "study",  "water", "world",   "write", "years", "that",   "this",
    "with",  "from",  "they",  "have",    "will",    "what",   "when",  "your",    "some",  "time",  "work",   "make",
    "like",  "just",  "know",  "take",    "into",    "year",   "good",  "them",    "than",  "then",  "look",   "only",
    "come",  "over",  "also",  "back",    "most",    "very"};

std::uint64_t class_mask(std::string_view bytes) {
  std::uint64_t mask = 0;
  for (const char byte : bytes) {
    const char c = ascii::to_lower(byte);
    mask |= std::uint64_t{1} << (ascii::is_lower(c) ? c - 'a' : ascii::is_digit(c) ? 26 + c - '0' : 36);
  }
  return mask;
}

int classes_missing(std::uint64_t wanted, std::uint64_t present) { return std::popcount(wanted & ~present); }

int allowed_distance(std::size_t chars) { return chars < kLongWordChars ? 1 : 2; }

}  // namespace

int damerau_levenshtein_up_to_two(std::u32string_view a, std::u32string_view b) {
  // Only the diagonals within two of the main one can hold a small distance. Cell (i, j) is row[j - i + kTooFar], and
  // the outermost two stay too far.
  constexpr int kTooFar = 3;
  using Row = std::array<int, 2 * kTooFar + 1>;
  constexpr Row kUnreached = {3, 3, 3, 3, 3, 3, 3};
  const std::ptrdiff_t surplus = std::ssize(b) - std::ssize(a);
  if (std::abs(surplus) >= kTooFar) return kTooFar;

  Row two_above = kUnreached;
  Row above = {3, 3, 3, 0, 1, 2, 3};
  for (std::ptrdiff_t i = 1; i <= std::ssize(a); ++i) {
    Row row = kUnreached;
    for (int k = 1; k < 2 * kTooFar; ++k) {
      const std::ptrdiff_t j = i + k - kTooFar;
      if (j < 0 || j > std::ssize(b)) continue;
      const bool same = j > 0 && a[i - 1] == b[j - 1];
      const bool swapped = i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1];
      row[k] = std::min({above[k + 1] + 1, row[k - 1] + 1, above[k] + (same ? 0 : 1), kTooFar});
      if (swapped) row[k] = std::min(row[k], two_above[k] + 1);
    }
    if (row == kUnreached) return kTooFar;
    two_above = above;
    above = row;
  }
  return above[surplus + kTooFar];
}

NearMissIndex::Spelling::Spelling(std::string_view word, std::size_t tail_bytes)
    : lower(tq_base::decode_utf8(tq_base::to_lowercase(word))),
      is_ascii(std::ranges::all_of(word, [](unsigned char byte) { return byte < 0x80; })),
      char_mask(class_mask(word)),
      tail_mask(class_mask(word.substr(word.size() - std::min(word.size(), tail_bytes)))) {}

void NearMissIndex::add(std::string_view term, std::uint32_t frequency) {
  Spelling spelling(term, kTermTailBytes);
  const std::size_t chars = spelling.lower.size();
  if (chars >= kMinChars) terms_by_length_[chars].push_back({std::move(spelling), std::string(term), frequency});
}

std::optional<int> NearMissIndex::distance_if_near(const Spelling& word, const Spelling& term) {
  const std::size_t chars = word.lower.size();
  const int allowed = allowed_distance(chars);
  if (word.is_ascii) {
    if (!term.is_ascii || classes_missing(word.char_mask, term.char_mask) > allowed ||
        classes_missing(term.char_mask, word.char_mask) > allowed) {
      return std::nullopt;
    }
    if (chars >= kLongWordChars && classes_missing(word.tail_mask, term.tail_mask) > 2) return std::nullopt;
  }
  const int distance = damerau_levenshtein_up_to_two(word.lower, term.lower);
  const bool must_begin_alike = chars <= kShortWordChars || distance == 2;
  if (distance > allowed || (must_begin_alike && word.lower.front() != term.lower.front())) return std::nullopt;
  return distance;
}

std::optional<std::string_view> NearMissIndex::find(std::string_view word) const {
  const Spelling spelling(word, kWordTailBytes);
  const std::size_t chars = spelling.lower.size();
  if (chars < kMinChars || is_one_of(ascii::lowercased(word), kFuzzyStopWords)) return std::nullopt;

  const Term* best = nullptr;
  int best_distance = 0;
  const auto end = terms_by_length_.upper_bound(chars + allowed_distance(chars));
  for (auto terms = terms_by_length_.lower_bound(chars - allowed_distance(chars)); terms != end; ++terms) {
    for (const Term& term : terms->second) {
      const std::optional<int> distance = distance_if_near(spelling, term.spelling);
      if (!distance) continue;
      if (!best || *distance < best_distance || (*distance == best_distance && term.frequency > best->frequency)) {
        best = &term;
        best_distance = *distance;
      }
    }
  }
  if (!best) return std::nullopt;
  return best->text;
}

}  // namespace tq_pipeline
