#include "tq_context/at_file.hpp"

#include <algorithm>
#include <ranges>

#include "ranker.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "words.hpp"

namespace tq_context {
namespace {

constexpr std::size_t kMaxTypedWords = 6;
constexpr std::size_t kMaxWordsAfterAt = 7;
constexpr std::size_t kMaxBareWords = 6;
/// A longer window wins unless it scores lower by more than this.
constexpr float kScoreTolerance = 0.02f;
/// Without "@" or "at" it takes more to tell a name from the words of a sentence.
constexpr float kBareWordFloor = 0.88f;
constexpr float kBarePhraseFloor = 0.72f;

/// Whether the target's tokens end with `letters`.
bool ends_with_spelling(const Target& target, std::string_view letters) {
  std::string ending;
  for (const std::string& token : target.tokens | std::views::reverse) {
    ending.insert(0, token);
    if (ending.size() >= letters.size()) return ending == letters;
  }
  return false;
}

/// The whole name of a symbol, or of a file with as many of its folders as the query names, in any case and with any
/// separators. Articles in between are what speech adds to a name: "parse the config".
bool is_spelled_like(const ParsedQuery& query, const Target& target) {
  if (query.extension && !tq_base::ascii::equals_ignoring_case(*query.extension, target.extension)) return false;
  std::string without_articles;
  for (const std::string& token : query.tokens) {
    if (token != "the" && token != "a" && token != "an") without_articles += token;
  }
  return ends_with_spelling(target, query.compact) || ends_with_spelling(target, without_articles);
}

/// A run of words that may be a reference.
struct Window {
  std::size_t first;
  std::size_t last;
  std::string query;
  float score;
};

class Resolver {
 public:
  Resolver(std::string_view text, const RepoIndex& index, const AtResolveOptions& options)
      : text_(text), options_(options), words_(split_words(text)), is_used_(words_.size()), ranker_(index) {}

  std::vector<ResolvedReference> resolve() && {
    resolve_marked_names();
    if (options_.resolve_spoken_at) resolve_bare_names();
    std::ranges::sort(references_, {}, &ResolvedReference::start);
    return std::move(references_);
  }

 private:
  void resolve_marked_names() {
    for (std::size_t at = 0; at < words_.size(); ++at) {
      if (const std::optional<Window> window = marked_window(at)) {
        accept(*window);
        at = window->last;
      }
    }
  }

  std::optional<Window> marked_window(std::size_t at) {
    const WordSpan& word = words_[at];
    if (word.text.starts_with('@') && word.text.size() > 1) return best_window_starting_at(at, at, kMaxTypedWords);
    // "at the", "at a": no name begins with such a word.
    if (word.lower == "at" && !word.ends_clause && at + 1 < words_.size() && !words_[at + 1].is_boundary()) {
      return best_window_starting_at(at, at + 1, kMaxWordsAfterAt);
    }
    return std::nullopt;
  }

  /// The name itself begins at `name_start`.
  std::optional<Window> best_window_starting_at(std::size_t start, std::size_t name_start, std::size_t max_words) {
    std::optional<Window> best;
    std::string query(start < name_start ? words_[start].text : "");
    for (std::size_t last = name_start; last < std::min(words_.size(), name_start + max_words); ++last) {
      if (last > name_start && (words_[last - 1].ends_clause || words_[last].is_boundary())) break;
      query.append(query.empty() ? "" : " ").append(words_[last].text);
      const std::optional<Ranked> top = ranker_.top(ParsedQuery(query), options_.min_score);
      if (top && (!best || best->score - top->score <= kScoreTolerance)) best = {start, last, query, top->score};
    }
    return best;
  }

  void resolve_bare_names() {
    std::vector<Window> windows;
    for (std::size_t first = 0; first < words_.size(); ++first) {
      for (std::size_t last = first; last < std::min(words_.size(), first + kMaxBareWords); ++last) {
        if (is_used_[last] || (last > first && words_[last - 1].ends_clause)) break;
        if (auto window = bare_window(first, last)) windows.push_back(std::move(*window));
      }
    }
    std::ranges::stable_sort(windows, std::greater{},
                             [](const Window& window) { return std::pair(window.score, window.last - window.first); });
    for (const Window& window : windows) {
      if (!overlaps_reference(window)) accept(window);
    }
  }

  std::optional<Window> bare_window(std::size_t first, std::size_t last) {
    const bool is_phrase = last > first;
    const bool may_be_name =
        is_phrase ? !words_[first].is_boundary() && !words_[last].is_boundary() : words_[first].looks_like_identifier();
    if (!may_be_name || words_[first].lower == "at") return std::nullopt;

    const ParsedQuery query(text_of(first, last));
    const auto top = ranker_.top(query, std::max(options_.min_score, is_phrase ? kBarePhraseFloor : kBareWordFloor));
    if (!top || (is_phrase && !accounts_for_both_ends(query, *top->target))) return std::nullopt;
    // In a large workspace most words of a sentence are near some name.
    if (!is_spelled_like(query, *top->target)) return std::nullopt;
    return Window{first, last, std::string(text_of(first, last)), top->score};
  }

  bool overlaps_reference(const Window& window) const {
    return std::ranges::contains(is_used_.begin() + window.first, is_used_.begin() + window.last + 1, true);
  }

  void accept(const Window& window) {
    std::fill(is_used_.begin() + window.first, is_used_.begin() + window.last + 1, true);
    auto candidates = ranker_.candidates(ParsedQuery(window.query), std::max(options_.max_candidates, 1uz));
    const std::string_view spoken = text_of(window.first, window.last);
    const std::size_t start = spoken.data() - text_.data();
    references_.push_back({std::string(spoken), candidates.front().insert_text, std::move(candidates), start,
                           start + spoken.size(), window.score});
  }

  std::string_view text_of(std::size_t first, std::size_t last) const {
    return {words_[first].text.begin(), words_[last].text.end()};
  }

  std::string_view text_;
  AtResolveOptions options_;
  std::vector<WordSpan> words_;
  std::vector<bool> is_used_;
  Ranker ranker_;
  std::vector<ResolvedReference> references_;
};

}  // namespace

std::vector<ResolvedReference> resolve_spoken_at_references(std::string_view text, const RepoIndex& index,
                                                            const AtResolveOptions& options) {
  return Resolver(text, index, options).resolve();
}

std::string apply_resolved_references(std::string_view text, std::span<const ResolvedReference> references) {
  std::vector<const ResolvedReference*> ordered;
  for (const ResolvedReference& reference : references) ordered.push_back(&reference);
  std::ranges::stable_sort(ordered, {}, &ResolvedReference::start);

  std::string rewritten;
  std::size_t cursor = 0;
  for (const ResolvedReference* reference : ordered) {
    if (reference->start < cursor || reference->end < reference->start || reference->end > text.size()) continue;
    rewritten.append(text.substr(cursor, reference->start - cursor)).append(reference->insert_text);
    cursor = reference->end;
  }
  return rewritten.append(text.substr(cursor));
}

}  // namespace tq_context
