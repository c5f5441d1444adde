#pragma once

#include "query.hpp"
#include "tq_context/at_file.hpp"

namespace tq_context {

/// Below this nothing is a candidate.
constexpr float kCutOff = 0.3f;

/// A file or symbol, taken apart for scoring. It points into its index.
struct Target {
  explicit Target(const IndexedFile& file);
  explicit Target(const IndexedSymbol& symbol);

  Tokens name_tokens() const { return Tokens(tokens).subspan(name_start); }
  std::string joined_name() const;
  std::string insert_text() const;
  AtCandidate to_candidate(float score) const;

  /// Null for a file.
  const IndexedSymbol* symbol = nullptr;
  /// The file's path or the symbol's name.
  std::string_view text;
  /// Of a path without its extension. The file's own name begins at `name_start`.
  std::vector<std::string> tokens;
  std::size_t name_start = 0;
  /// Of the name's tokens joined, and of all tokens joined.
  Fingerprint name_fingerprint;
  Fingerprint fingerprint;
  std::string_view extension;
};

/// From 0 to 1.
float score(const ParsedQuery& query, const Target& target);

/// What a target scores at most when only `hits` of the query's tokens match one of its own. It doesn't hold for a
/// target that has the very letters and digits of the query's `raw` or `compact`.
float score_ceiling(const ParsedQuery& query, const Target& target, std::size_t hits);
/// The same for any target.
float score_ceiling(const ParsedQuery& query, std::size_t hits);

/// Whether the query begins and ends with a part of the target, and so takes no other words of a sentence with it.
bool accounts_for_both_ends(const ParsedQuery& query, const Target& target);

}  // namespace tq_context
