#pragma once

#include <string>
#include <string_view>

#include "tq_platform/focus.hpp"

namespace tq_native {

inline constexpr std::size_t kMaxGraphemesBesideCaret = 250;

struct BoundedCaretSlice {
  std::string before;
  std::string after;
  bool operator==(const BoundedCaretSlice&) const = default;
};

/// The graphemes before the selection and after it. A range outside the text is clamped. A start inside a grapheme
/// moves to that grapheme's start; an end inside one leaves nothing after it.
BoundedCaretSlice extract_bounded_caret_context(std::string_view text, tq_platform::Utf16Range selection,
                                                std::size_t max_before, std::size_t max_after);

std::string first_graphemes(std::string_view text, std::size_t count);

}  // namespace tq_native
