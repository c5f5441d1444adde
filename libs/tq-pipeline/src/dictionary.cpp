#include "tq_pipeline/dictionary.hpp"

#include <deque>
#include <unordered_map>

#include "near_miss.hpp"
#include "tokens.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_pipeline {
namespace {

namespace ascii = tq_base::ascii;
using Tokens = std::span<const Token>;

struct IndexedEntry {
  std::string term;
  std::uint32_t frequency;
  bool case_sensitive;
};

struct MultiWordPattern {
  std::vector<std::string> words;
  const IndexedEntry* entry;
};

/// What becomes of the next tokens of a text.
struct Rewrite {
  std::size_t tokens = 1;
  /// Takes the place of all but their outer punctuation. Without one they stay as written.
  std::optional<std::string_view> term;
  bool is_counted = true;
  /// The piece of the text that the term replaces, when it is not all but the outer punctuation.
  std::optional<std::string_view> replaced;
};

bool starts_with_words_on_one_line(Tokens tokens, std::size_t count) {
  if (tokens.size() < count) return false;
  return !has_line_break(std::string_view(tokens.front().raw.begin(), tokens[count - 1].raw.begin()));
}

bool starts_with_phrase(Tokens tokens, std::span<const std::string> words) {
  if (tokens.size() < words.size()) return false;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const Token& token = tokens[at];
    if (token.lower_core != words[at] || !token.leading.empty()) return false;
    if (!token.trailing.empty() && at + 1 < words.size()) return false;
  }
  return starts_with_words_on_one_line(tokens, words.size());
}

/// Where `word` stands in `token`, in any ASCII case.
std::optional<std::size_t> find_ignoring_case(std::string_view token, std::string_view word) {
  const auto found = std::ranges::search(token, word, {}, ascii::to_lower, ascii::to_lower);
  if (found.empty() && !word.empty()) return std::nullopt;
  return static_cast<std::size_t>(found.begin() - token.begin());
}

/// The piece of the tokens that spells the term in any ASCII case. Further punctuation may stand before the term's
/// first word and after its last.
std::optional<std::string_view> find_spelling(Tokens tokens, Tokens term) {
  if (tokens.size() < term.size() || !starts_with_words_on_one_line(tokens, term.size())) return std::nullopt;
  const char* begin = nullptr;
  const char* end = nullptr;
  for (std::size_t at = 0; at < term.size(); ++at) {
    const std::string_view token = tokens[at].raw;
    const std::string_view word = term[at].raw;
    if (!ascii::equals_ignoring_case(tokens[at].core, term[at].core)) return std::nullopt;
    const auto found = find_ignoring_case(token, word);
    if (!found) return std::nullopt;
    const bool is_first = at == 0;
    const bool is_last = at + 1 == term.size();
    if ((!is_first && *found != 0) || (!is_last && *found + word.size() != token.size())) return std::nullopt;
    if (is_first) begin = token.data() + *found;
    if (is_last) end = token.data() + *found + word.size();
  }
  return std::string_view(begin, end);
}

std::string joined_cores(Tokens tokens) {
  std::vector<std::string_view> cores;
  for (const Token& token : tokens) cores.push_back(token.core);
  return tq_base::join(cores, " ");
}

}  // namespace

class DictionaryIndex::Tables {
 public:
  explicit Tables(std::span<const tq_types::DictionaryEntry> entries) {
    single_.reserve(2 * entries.size());
    for (const auto& entry : entries) add(entry);
    for (auto& [first_word, patterns] : multi_) {
      std::ranges::stable_sort(patterns, std::greater{}, [](const MultiWordPattern& pattern) {
        return std::pair(pattern.words.size(), pattern.entry->frequency);
      });
    }
  }

  Rewrite rewrite_start(Tokens tokens) const {
    // The other look-ups see only cores, and would add a punctuated term's marks a second time.
    if (const auto punctuated = rewrite_punctuated_term(tokens)) return *punctuated;
    if (tokens.front().core.empty()) return {};
    if (const MultiWordPattern* pattern = find_phrase(tokens)) {
      const Tokens phrase = tokens.first(pattern->words.size());
      return {phrase.size(), pattern->entry->term, joined_cores(phrase) != pattern->entry->term};
    }
    const std::optional<std::string_view> term = term_for_word(tokens.front());
    return {1, term == tokens.front().core ? std::nullopt : term};
  }

 private:
  void add(const tq_types::DictionaryEntry& source) {
    const std::string_view term = tq_base::trim(source.term);
    if (term.empty()) return;
    const IndexedEntry& entry = entries_.emplace_back(std::string(term), source.frequency, source.case_sensitive);
    add_spoken_form(term, entry);
    for (const std::string& alias : source.spoken_aliases) add_spoken_form(alias, entry);

    std::vector<Token> words = tokenize(entry.term);
    if (words.size() == 1) near_misses_.add(term, entry.frequency);
    if (std::ranges::any_of(words, [](const Token& word) { return word.core != word.raw; })) {
      std::string key = words.front().lower_core;
      punctuated_[std::move(key)].push_back({&entry, std::move(words)});
    }
  }

  /// By their cores, which is how the text's tokens are looked up.
  void add_spoken_form(std::string_view form, const IndexedEntry& entry) {
    std::vector<std::string> words;
    for (Token& word : tokenize(form)) words.push_back(std::move(word.lower_core));
    if (std::ranges::any_of(words, &std::string::empty)) return;
    if (words.size() == 1) {
      const IndexedEntry*& holder = single_[words.front()];
      if (!holder || holder->frequency < entry.frequency) holder = &entry;
    } else if (words.size() > 1) {
      multi_[words.front()].push_back({words, &entry});
    }
  }

  /// The longest punctuated term spelled at the start; one written as it is written in the dictionary stays.
  std::optional<Rewrite> rewrite_punctuated_term(Tokens tokens) const {
    const auto terms = punctuated_.find(tokens.front().lower_core);
    if (terms == punctuated_.end()) return std::nullopt;
    std::optional<Rewrite> longest;
    for (const auto& [entry, words] : terms->second) {
      if (longest && longest->tokens >= words.size()) continue;
      const auto spelling = find_spelling(tokens, words);
      if (!spelling) continue;
      longest = Rewrite{.tokens = words.size()};
      if (*spelling != entry->term) longest->term = entry->term, longest->replaced = spelling;
    }
    return longest;
  }

  const MultiWordPattern* find_phrase(Tokens tokens) const {
    const auto patterns = multi_.find(tokens.front().lower_core);
    if (patterns == multi_.end()) return nullptr;
    for (const MultiWordPattern& pattern : patterns->second) {
      if (starts_with_phrase(tokens, pattern.words)) return &pattern;
    }
    return nullptr;
  }

  std::optional<std::string_view> term_for_word(const Token& token) const {
    const auto known = single_.find(token.lower_core);
    if (known == single_.end()) return near_misses_.find(token.core);
    const IndexedEntry& entry = *known->second;
    if (!entry.case_sensitive && ascii::equals_ignoring_case(token.core, entry.term)) return std::nullopt;
    return entry.term;
  }

  /// The tables point into these, which a deque never moves.
  std::deque<IndexedEntry> entries_;
  std::unordered_map<std::string, const IndexedEntry*> single_;
  /// By first word, the longest and most frequent first.
  std::unordered_map<std::string, std::vector<MultiWordPattern>> multi_;
  struct PunctuatedTerm {
    const IndexedEntry* entry;
    /// Point into the entry's term.
    std::vector<Token> words;
  };
  /// Terms such as ".gitignore" and "Acme Inc.", by the lower-case core of their first word.
  std::unordered_map<std::string, std::vector<PunctuatedTerm>> punctuated_;
  NearMissIndex near_misses_;
};

DictionaryIndex::DictionaryIndex(std::span<const tq_types::DictionaryEntry> entries)
    : tables_(std::make_shared<Tables>(entries)) {}

DictionaryApplyResult DictionaryIndex::apply(std::string_view text) const {
  DictionaryApplyResult result;
  const std::vector<Token> tokens = tokenize(text);
  std::string_view uncopied = text;
  for (Tokens rest = tokens; !rest.empty();) {
    const Rewrite rewrite = tables_->rewrite_start(rest);
    if (rewrite.term) {
      const std::string_view replaced = rewrite.replaced.value_or(
          std::string_view(rest.front().core.begin(), rest[rewrite.tokens - 1].trailing.begin()));
      result.text.append(text_before(uncopied, replaced)).append(*rewrite.term);
      uncopied = text_from(uncopied, replaced).substr(replaced.size());
      if (rewrite.is_counted) result.replacements.emplace_back(*rewrite.term);
    }
    rest = rest.subspan(rewrite.tokens);
  }
  result.text += uncopied;
  result.replacement_count = static_cast<std::uint32_t>(result.replacements.size());
  return result;
}

}  // namespace tq_pipeline
