#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq_context {

using Tokens = std::span<const std::string>;

/// "XMLReader2Go" gives xml, reader, 2 and go.
std::vector<std::string> split_identifier_tokens(std::string_view text);

/// Over characters. The bonus for a common prefix has no minimum similarity.
float jaro_winkler(std::string_view a, std::string_view b);

/// Just enough of a text to tell quickly how similar to another it can be at most.
struct Fingerprint {
  Fingerprint() = default;
  explicit Fingerprint(std::string_view text);

  /// A bit for each character that occurs. Rare characters share theirs.
  std::uint64_t characters = 0;
  std::uint32_t length = 0;
  char32_t first = 0;
};

/// Never below `jaro_winkler` of the two texts.
float jaro_winkler_ceiling(const Fingerprint& a, const Fingerprint& b);

constexpr float kFuzzyTokenSimilarity = 0.85f;

/// The token is the wanted one, or starts with it when that has at least 3 bytes.
inline bool matches_literally(std::string_view wanted, std::string_view token) {
  return wanted.size() >= 3 ? token.starts_with(wanted) : token == wanted;
}

inline bool matches_fuzzily(std::string_view wanted, std::string_view token) {
  return jaro_winkler(wanted, token) >= kFuzzyTokenSimilarity;
}

/// The ratio when `matched` tokens of the query were found in the candidate.
float match_ratio(std::size_t matched, std::size_t query_tokens, std::size_t candidate_tokens);

/// How well the query's tokens are found among the candidate's, in their order.
float ordered_subsequence_ratio(Tokens query, Tokens candidate);

}  // namespace tq_context
