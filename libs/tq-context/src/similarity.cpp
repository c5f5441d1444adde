#include "similarity.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_context {
namespace {

namespace ascii = tq_base::ascii;

constexpr std::size_t kMaxBonusPrefix = 4;

bool starts_token(char32_t before, char32_t c, char32_t after) {
  using tq_base::is_alphabetic, tq_base::is_lowercase, tq_base::is_uppercase;
  if (ascii::is_digit(c)) return is_alphabetic(before);
  if (ascii::is_digit(before)) return is_alphabetic(c);
  return is_uppercase(c) && (is_lowercase(before) || (is_uppercase(before) && is_lowercase(after)));
}

float share(std::size_t part, std::size_t whole) { return static_cast<float>(part) / static_cast<float>(whole); }

float with_prefix_bonus(float jaro, std::size_t prefix) {
  return std::min(jaro + 0.1f * static_cast<float>(prefix) * (1 - jaro), 1.0f);
}

template <class Char>
float jaro_winkler_of(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  const std::size_t reach = std::max(std::max(a.size(), b.size()) / 2, 1uz) - 1;
  std::basic_string<Char> matched_in_a;
  std::string is_taken(b.size(), false);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = i - std::min(i, reach); j < std::min(i + reach + 1, b.size()); ++j) {
      if (a[i] != b[j] || is_taken[j]) continue;
      is_taken[j] = true;
      matched_in_a += a[i];
      break;
    }
  }
  if (matched_in_a.empty()) return 0;

  std::size_t out_of_order = 0;
  for (std::size_t j = 0, next = 0; j < b.size(); ++j) {
    if (is_taken[j]) out_of_order += b[j] != matched_in_a[next++];
  }
  const std::size_t matches = matched_in_a.size();
  const float in_order = share(2 * matches - out_of_order, 2 * matches);
  const float jaro = (share(matches, a.size()) + share(matches, b.size()) + in_order) / 3;
  return with_prefix_bonus(jaro, std::ranges::mismatch(a.substr(0, kMaxBonusPrefix), b).in1 - a.begin());
}

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](unsigned char byte) { return byte < 0x80; });
}

}  // namespace

std::vector<std::string> split_identifier_tokens(std::string_view text) {
  const std::u32string chars = tq_base::decode_utf8(text);
  std::vector<std::string> tokens;
  bool in_token = false;
  for (std::size_t at = 0; at < chars.size(); ++at) {
    const char32_t c = chars[at];
    const bool continues = std::exchange(in_token, tq_base::is_alphanumeric(c));
    if (!in_token) continue;
    if (!continues || starts_token(chars[at - 1], c, chars[at + 1])) tokens.emplace_back();
    if (c < 0x80) {
      tokens.back() += ascii::to_lower(static_cast<char>(c));
    } else {
      tq_base::append_char(tokens.back(), c);
    }
  }
  return tokens;
}

float jaro_winkler(std::string_view a, std::string_view b) {
  if (a == b) return 1;
  if (is_ascii(a) && is_ascii(b)) return jaro_winkler_of(a, b);
  return jaro_winkler_of<char32_t>(tq_base::decode_utf8(a), tq_base::decode_utf8(b));
}

Fingerprint::Fingerprint(std::string_view text) {
  for (const char32_t c : tq_base::decode_utf8(text)) {
    if (length++ == 0) first = c;
    characters |= std::uint64_t{1} << (ascii::is_digit(c) ? c - '0' : c % 64);
  }
}

float jaro_winkler_ceiling(const Fingerprint& a, const Fingerprint& b) {
  constexpr float kRoundingRoom = 1e-4f;
  if (a.length == 0 || b.length == 0) return a.length == b.length ? 1 : 0;
  const std::size_t matches = std::min(a.length - std::popcount(a.characters & ~b.characters),
                                       b.length - std::popcount(b.characters & ~a.characters));
  const float jaro = (share(matches, a.length) + share(matches, b.length) + 1) / 3;
  return with_prefix_bonus(jaro, a.first == b.first ? kMaxBonusPrefix : 0) + kRoundingRoom;
}

float match_ratio(std::size_t matched, std::size_t query_tokens, std::size_t candidate_tokens) {
  return matched == 0 ? 0 : 0.75f * share(matched, query_tokens) + 0.25f * share(matched, candidate_tokens);
}

float ordered_subsequence_ratio(Tokens query, Tokens candidate) {
  std::size_t matched = 0;
  auto cursor = candidate.begin();
  for (const std::string& wanted : query) {
    const auto find = [&](auto matches) {
      return std::find_if(cursor, candidate.end(), [&](const std::string& token) { return matches(wanted, token); });
    };
    auto found = find(matches_literally);
    if (found == candidate.end()) found = find(matches_fuzzily);
    if (found == candidate.end()) continue;
    ++matched;
    cursor = found + 1;
  }
  return match_ratio(matched, query.size(), candidate.size());
}

}  // namespace tq_context
