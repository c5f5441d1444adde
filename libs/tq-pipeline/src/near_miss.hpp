#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq_pipeline {

/// Insertions, deletions, substitutions and swaps of neighbours. Any distance above 2 is reported as 3.
int damerau_levenshtein_up_to_two(std::u32string_view a, std::u32string_view b);

/// Finds the term that a slightly misspelt word stands for.
class NearMissIndex {
 public:
  /// `term` is one word.
  void add(std::string_view term, std::uint32_t frequency);

  /// The nearest term; among equals the most frequent, then the shortest, then the first added.
  std::optional<std::string_view> find(std::string_view word) const;

 private:
  struct Spelling {
    Spelling(std::string_view word, std::size_t tail_bytes);

    std::u32string lower;
    bool is_ascii;
    /// Which letters and digits occur in the word, and in its last bytes.
    std::uint64_t char_mask;
    std::uint64_t tail_mask;
  };
  struct Term {
    Spelling spelling;
    std::string text;
    std::uint32_t frequency;
  };

  static std::optional<int> distance_if_near(const Spelling& word, const Spelling& term);

  std::map<std::size_t, std::vector<Term>> terms_by_length_;
};

}  // namespace tq_pipeline
