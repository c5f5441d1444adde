#pragma once

#include <span>
#include <string_view>

#include "tq_context/repo_index.hpp"

namespace tq_context {

struct SymbolLocation {
  std::string path;
  std::size_t line = 0;
  SymbolKind kind{};

  bool operator==(const SymbolLocation&) const = default;
};

/// A file or a symbol that a query may mean.
struct AtCandidate {
  /// "@src/main.rs" or "parse_config (function)".
  std::string display;
  /// "@src/main.rs" or "parse_config".
  std::string insert_text;
  std::optional<SymbolLocation> symbol;
  /// From 0.3 to 1.
  float score = 0;

  bool operator==(const AtCandidate&) const = default;
};

/// Ranks the index against one typed or spoken query: the best first, each `insert_text` once.
std::vector<AtCandidate> suggest_candidates(std::string_view query, const RepoIndex& index, std::size_t limit);

/// The defaults are those of developer dictation.
struct AtResolveOptions {
  /// 0 counts as 1.
  std::size_t max_candidates = 5;
  float min_score = 0.6f;
  /// Also resolve names that were spoken without "@" or "at".
  bool resolve_spoken_at = true;
};

struct ResolvedReference {
  /// The text's bytes from `start` to `end`.
  std::string spoken;
  std::string insert_text;
  /// The best first; never empty.
  std::vector<AtCandidate> candidates;
  std::size_t start = 0;
  std::size_t end = 0;
  float score = 0;
};

/// The references in a text ("@main.rs", "at main dot rs", "config loader"), in its order. None overlaps another.
std::vector<ResolvedReference> resolve_spoken_at_references(std::string_view text, const RepoIndex& index,
                                                            const AtResolveOptions& options = {});

/// Writes each `insert_text` in the place of its span, and keeps all else byte for byte. A span that overlaps an
/// earlier one or lies outside the text is passed over.
std::string apply_resolved_references(std::string_view text, std::span<const ResolvedReference> references);

}  // namespace tq_context
