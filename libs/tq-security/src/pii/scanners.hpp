#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "tq_base/ascii.hpp"
#include "tq_types/security.hpp"

// Each scanner makes one pass over the text and adds what it finds, without regard to the others.
namespace tq_security::pii {

/// A span in bytes.
struct Candidate {
  tq_types::SensitivePatternKind kind;
  std::size_t start;
  std::size_t end;
};
using Candidates = std::vector<Candidate>;

void find_private_keys(std::string_view text, Candidates& found);
void find_bearer_credentials(std::string_view text, Candidates& found);
void find_api_keys(std::string_view text, Candidates& found);
void find_card_numbers(std::string_view text, Candidates& found);
void find_social_security_numbers(std::string_view text, Candidates& found);
void find_email_addresses(std::string_view text, Candidates& found);

/// Zero outside the text, and so also for the position before the first.
inline char byte_at(std::string_view text, std::size_t at) { return at < text.size() ? text[at] : '\0'; }

inline bool starts_word(std::string_view text, std::size_t at) {
  return !tq_base::ascii::is_alphanumeric(byte_at(text, at - 1));
}

inline std::size_t end_of_run(std::string_view text, std::size_t at, auto belongs) {
  while (at < text.size() && belongs(text[at])) ++at;
  return at;
}

/// A table, since every byte of a text is put to this test several times.
class ByteSet {
 public:
  constexpr explicit ByteSet(std::string_view bytes) {
    for (const char byte : bytes) add(byte);
  }

  constexpr void add(char byte) { members_[static_cast<unsigned char>(byte)] = true; }
  constexpr bool contains(char byte) const { return members_[static_cast<unsigned char>(byte)]; }

 private:
  std::array<bool, 256> members_{};
};

/// Tries `match_end` at each word that starts with one of `first_bytes`. It gives the match's end, or 0 for none.
void find_at_word_starts(std::string_view text, tq_types::SensitivePatternKind kind, const ByteSet& first_bytes,
                         auto match_end, Candidates& found) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!first_bytes.contains(text[at]) || !starts_word(text, at)) continue;
    if (const std::size_t end = match_end(text, at)) {
      found.push_back({kind, at, end});
      at = end - 1;
    }
  }
}

}  // namespace tq_security::pii
