#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Both stages leave a blank text as it is, and make one line of any other.
namespace tq_pipeline {

struct CleanedText {
  std::string text;
  /// How many fillers or corrections it took.
  std::uint32_t count = 0;
};

/// Removes hesitations ("um") and filler phrases that stand between a comma and a mark (", you know,").
CleanedText strip_fillers_deterministic(std::string_view text);

/// Applies up to 16 spoken self-corrections: "Meet at 3, no wait, at 4" becomes "Meet at 4".
CleanedText apply_backtracking_heuristics(std::string_view text);

}  // namespace tq_pipeline
