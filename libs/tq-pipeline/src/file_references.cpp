#include <optional>

#include "tokens.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/developer.hpp"

namespace tq_pipeline {
namespace {

namespace ascii = tq_base::ascii;
using Tokens = std::span<const Token>;
using Words = std::vector<std::string>;

constexpr std::size_t kMaxWindow = 6;
constexpr WordList kSpokenExtensions = {"c",   "h",   "rs",   "ts",   "js",   "py",   "go",
                                        "md",  "sh",  "tsx",  "jsx",  "yml",  "sql",  "css",
                                        "cpp", "hpp", "toml", "json", "yaml", "html", "swift"};
constexpr WordList kNonFileWords = {"a",     "an",    "the",   "all",  "home",  "work", "noon",   "once",
                                    "lunch", "night", "least", "most", "first", "last", "dinner", "midnight"};

/// "XMLHttpRequest" gives xml, http and request.
Words split_identifier_words(std::string_view text) {
  using tq_base::is_alphanumeric, tq_base::is_lowercase, tq_base::is_uppercase;
  const std::u32string chars = U' ' + tq_base::decode_utf8(text) + U' ';
  Words words;
  for (std::size_t at = 1; at + 1 < chars.size(); ++at) {
    const char32_t before = chars[at - 1];
    const char32_t c = chars[at];
    if (!is_alphanumeric(c)) continue;
    const bool is_hump =
        is_uppercase(c) && (is_lowercase(before) || (is_uppercase(before) && is_lowercase(chars[at + 1])));
    if (!is_alphanumeric(before) || is_hump) words.emplace_back();
    tq_base::append_char(words.back(), c);
  }
  for (std::string& word : words) word = ascii::lowercased(word);
  return words;
}

/// What is compared of one reference name.
struct CandidateTokens {
  explicit CandidateTokens(std::string_view name) : candidate(name), path_words(split_identifier_words(name)) {
    std::string_view stem = tq_base::split(name, '/').back();
    file_name = ascii::lowercased(stem);
    if (const std::size_t dot = stem.rfind('.'); dot != stem.npos && dot > 0) {
      extension = file_name.substr(dot + 1);
      stem = stem.substr(0, dot);
    }
    stem_words = split_identifier_words(stem);
    joined_stem = tq_base::join(stem_words, "");
  }

  std::string_view candidate;
  Words path_words;
  std::string file_name;
  Words stem_words;
  std::string joined_stem;
  std::optional<std::string> extension;
};

struct SpokenName {
  explicit SpokenName(Tokens window) {
    for (std::size_t at = 0; at < window.size(); ++at) {
      std::string_view core = window[at].lower_core;
      if (core == "slash") continue;
      if (core == "dot" && at + 2 == window.size() && is_one_of(window.back().lower_core, kSpokenExtensions)) {
        extension = window.back().lower_core;
        break;
      }
      if (const std::size_t dot = core.rfind('.'); dot != core.npos) {
        extension = core.substr(dot + 1);
        core = core.substr(0, dot);
      }
      words.append_range(split_identifier_words(core));
    }
    joined = tq_base::join(words, "");
    if (extension) file_name = joined + '.' + *extension;
  }

  bool is_made_of(const Words& known) const {
    return std::ranges::all_of(words, [&](const std::string& word) { return std::ranges::contains(known, word); });
  }

  Words words;
  std::string joined;
  std::optional<std::string> extension;
  std::optional<std::string> file_name;
};

/// One insertion, deletion or substitution at most.
bool within_one_edit(std::string_view a, std::string_view b) {
  while (!a.empty() && tq_base::first_chars(a, 1) == tq_base::first_chars(b, 1)) {
    b.remove_prefix(tq_base::first_char(a).size_in_bytes);
    a.remove_prefix(tq_base::first_char(a).size_in_bytes);
  }
  const auto after_first = [](std::string_view text) { return text.substr(tq_base::first_chars(text, 1).size()); };
  return after_first(a) == after_first(b) || after_first(a) == b || a == after_first(b);
}

/// Zero when the name does not fit.
int score(const SpokenName& spoken, const CandidateTokens& name) {
  const bool has_extension = spoken.extension.has_value();
  if (has_extension && spoken.extension != name.extension) return 0;

  const std::size_t count = spoken.words.size();
  if (spoken.joined == name.joined_stem) return has_extension ? 125 : 100;
  if (spoken.file_name == name.file_name) return 130;
  if (count == name.stem_words.size() && spoken.is_made_of(name.stem_words)) return has_extension ? 115 : 95;
  if (count >= 2 && spoken.is_made_of(name.path_words)) return has_extension ? 100 : 80;
  const bool one_word_each = count == 1 && name.stem_words.size() == 1;
  return has_extension && one_word_each && within_one_edit(spoken.joined, name.joined_stem) ? 85 : 0;
}

bool may_name_a_file(Tokens after_at) {
  for (std::size_t dot = 1; dot < kMaxWindow && dot + 1 < after_at.size(); ++dot) {
    if (after_at[dot].lower_core == "dot" && is_one_of(after_at[dot + 1].lower_core, kSpokenExtensions)) return true;
  }
  const std::string& first = after_at.front().lower_core;
  return !is_one_of(first, kNonFileWords) && !std::ranges::all_of(first, ascii::is_digit<char>);
}

bool is_unbroken(Tokens window) {
  return window.back().leading.empty() &&
         std::ranges::all_of(window.first(window.size() - 1), &std::string_view::empty, &Token::trailing);
}

struct Match {
  std::string_view name;
  /// The tokens after "at" that spell it.
  Tokens window;
};

std::optional<Match> match_at_start(Tokens tokens, std::span<const CandidateTokens> names) {
  const Tokens after_at = tokens.subspan(1);
  if (!ascii::equals_ignoring_case(tokens.front().raw, "at") || after_at.empty()) return std::nullopt;
  if (!may_name_a_file(after_at)) return std::nullopt;

  // Ties go to the longer window, then to the earlier name.
  std::optional<Match> best;
  int best_score = 0;
  for (std::size_t width = std::min(after_at.size(), kMaxWindow); width > 0; --width) {
    const Tokens window = after_at.first(width);
    if (!is_unbroken(window)) continue;
    const SpokenName spoken(window);
    if (spoken.words.empty()) continue;
    for (const CandidateTokens& name : names) {
      if (const int points = score(spoken, name); points > best_score) {
        best = {name.candidate, window};
        best_score = points;
      }
    }
  }
  return best;
}

}  // namespace

DeveloperText resolve_at_file_references(std::string_view text, std::span<const std::string> reference_names) {
  if (reference_names.empty() || tq_base::is_blank(text)) return {std::string(text)};

  const std::vector<CandidateTokens> names(reference_names.begin(), reference_names.end());
  const std::vector<Token> tokens = tokenize(text);
  DeveloperText resolved;
  for (Tokens rest = tokens; !rest.empty(); rest = rest.subspan(1)) {
    if (!resolved.text.empty()) resolved.text += ' ';
    if (const std::optional<Match> match = match_at_start(rest, names)) {
      if (!match->name.starts_with('@')) resolved.text += '@';
      resolved.text.append(match->name).append(match->window.back().trailing);
      resolved.references.emplace_back(match->name);
      rest = rest.subspan(match->window.size());
    } else {
      resolved.text += rest.front().raw;
    }
  }
  return resolved;
}

}  // namespace tq_pipeline
