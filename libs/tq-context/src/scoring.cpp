#include "scoring.hpp"

#include <algorithm>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"

namespace tq_context {
namespace {

using tq_base::ascii::equals_ignoring_case;

/// How close a query comes to a list of tokens, token by token and as one text.
struct Closeness {
  float ratio = 0;
  float similarity = 0;
};

// These formulas never fall as their arguments rise, so the best case put in gives a ceiling.

float name_formula(Closeness name, Closeness path) {
  const float ratio = std::max(name.ratio, 0.9f * path.ratio);
  const float similarity = std::max(name.similarity, 0.9f * path.similarity);
  return std::min(ratio * 0.65f + similarity * 0.35f, 0.91f);
}

float path_formula(const ParsedQuery& query, Closeness path, std::size_t shared_tail) {
  const float suffix = 0.5f * static_cast<float>(shared_tail) / static_cast<float>(query.tokens.size());
  return std::min(path.ratio * 0.3f + suffix + path.similarity * 0.2f, 0.96f);
}

float symbol_formula(Closeness name) {
  if (name.ratio < 0.35f && name.similarity < 0.78f) return 0;
  return std::min(name.ratio * 0.62f + name.similarity * 0.38f, 0.92f);
}

float weigh_file(const ParsedQuery& query, float base, std::string_view extension) {
  if (!query.extension) return query.is_explicit ? base : base * 0.92f;
  return equals_ignoring_case(*query.extension, extension) ? std::min(base + 0.05f, 0.99f) : base * 0.45f;
}

float weigh_symbol(const ParsedQuery& query, float base) { return query.extension ? base * 0.25f : base; }

Closeness closeness(const ParsedQuery& query, Tokens tokens) {
  return {ordered_subsequence_ratio(query.tokens, tokens), jaro_winkler(query.compact, tq_base::join(tokens, ""))};
}

std::size_t shared_tail(Tokens a, Tokens b) {
  return std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin();
}

float file_base(const ParsedQuery& query, const Target& file) {
  const std::size_t tail = shared_tail(query.tokens, file.tokens);
  if (query.is_path) return path_formula(query, closeness(query, file.tokens), tail);
  if (tail > 0 && tail == query.tokens.size()) return tail == file.name_tokens().size() ? 0.94f : 0.90f;
  return name_formula(closeness(query, file.name_tokens()), closeness(query, file.tokens));
}

float symbol_base(const ParsedQuery& query, const Target& symbol) {
  if (query.tokens.empty() || symbol.tokens.empty()) return 0;
  if (query.tokens == symbol.tokens) return 0.96f;
  if (query.compact == symbol.joined_name()) return 0.95f;
  return symbol_formula(closeness(query, symbol.tokens));
}

float file_ceiling(const ParsedQuery& query, Closeness name, Closeness path, std::size_t hits) {
  return query.is_path ? path_formula(query, path, hits) : name_formula(name, path);
}

}  // namespace

Target::Target(const IndexedFile& file) : text(file.path) {
  std::string_view stem = text;
  if (const std::size_t dot = text.find_last_of("./"); dot != text.npos && text[dot] == '.') {
    stem = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
  for (const std::string_view segment : tq_base::split(stem, '/')) {
    const std::vector<std::string> more = split_identifier_tokens(segment);
    if (!more.empty()) name_start = tokens.size();
    tokens.append_range(more);
  }
  name_fingerprint = Fingerprint(joined_name());
  fingerprint = Fingerprint(tq_base::join(tokens, ""));
}

Target::Target(const IndexedSymbol& symbol)
    : symbol(&symbol),
      text(symbol.name),
      tokens(split_identifier_tokens(text)),
      name_fingerprint(joined_name()),
      fingerprint(name_fingerprint) {}

std::string Target::joined_name() const { return tq_base::join(name_tokens(), ""); }

std::string Target::insert_text() const { return std::string(symbol ? "" : "@").append(text); }

AtCandidate Target::to_candidate(float score) const {
  if (!symbol) return {insert_text(), insert_text(), std::nullopt, score};
  return {symbol->name + " (" + std::string(tq_base::enum_name(symbol->kind)) + ")", insert_text(),
          SymbolLocation{symbol->path, symbol->line, symbol->kind}, score};
}

float score(const ParsedQuery& query, const Target& target) {
  if (equals_ignoring_case(query.raw, target.text)) return !target.symbol || query.raw == target.text ? 1 : 0.98f;
  if (target.symbol) return weigh_symbol(query, symbol_base(query, target));
  return weigh_file(query, file_base(query, target), target.extension);
}

float score_ceiling(const ParsedQuery& query, const Target& target, std::size_t hits) {
  if (hits >= query.tokens.size()) return 1;
  const auto at_best = [&](Tokens tokens, const Fingerprint& fingerprint) {
    return Closeness{match_ratio(std::min(hits, tokens.size()), query.tokens.size(), tokens.size()),
                     jaro_winkler_ceiling(query.fingerprint, fingerprint)};
  };
  const Closeness name = at_best(target.name_tokens(), target.name_fingerprint);
  if (target.symbol) return weigh_symbol(query, symbol_formula(name));
  return weigh_file(query, file_ceiling(query, name, at_best(target.tokens, target.fingerprint), hits),
                    target.extension);
}

float score_ceiling(const ParsedQuery& query, std::size_t hits) {
  if (hits >= query.tokens.size()) return 1;
  const Closeness best{match_ratio(hits, query.tokens.size(), hits), 1};
  return std::max(weigh_symbol(query, symbol_formula(best)),
                  weigh_file(query, file_ceiling(query, best, best, hits), query.extension.value_or("")));
}

bool accounts_for_both_ends(const ParsedQuery& query, const Target& target) {
  const auto is_part = [&](const std::string& token) {
    return ordered_subsequence_ratio({&token, 1}, target.tokens) > 0;
  };
  if (query.tokens.empty()) return false;
  return (is_part(query.tokens.front()) && is_part(query.tokens.back())) || query.compact == target.joined_name();
}

}  // namespace tq_context
