#include "context/caret.hpp"

#include <algorithm>
#include <span>

#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_native {
namespace {

using Graphemes = std::span<const std::string_view>;

struct Place {
  /// Of the grapheme that holds the offset; the count, at the end of the text.
  std::size_t index;
  bool is_boundary;
};

Place locate(Graphemes graphemes, std::int64_t utf16_offset) {
  std::size_t index = 0;
  for (; index < graphemes.size(); ++index) {
    const auto units = static_cast<std::int64_t>(tq_base::count_utf16_units(graphemes[index]));
    if (utf16_offset < units) break;
    utf16_offset -= units;
  }
  return {index, utf16_offset == 0};
}

std::string first(Graphemes graphemes, std::size_t count) {
  return tq_base::join(graphemes.first(std::min(count, graphemes.size())), "");
}

std::string last(Graphemes graphemes, std::size_t count) {
  return tq_base::join(graphemes.last(std::min(count, graphemes.size())), "");
}

}  // namespace

BoundedCaretSlice extract_bounded_caret_context(std::string_view text, tq_platform::Utf16Range selection,
                                                std::size_t max_before, std::size_t max_after) {
  const auto units = static_cast<std::int64_t>(tq_base::count_utf16_units(text));
  const auto location = std::clamp<std::int64_t>(selection.location, 0, units);
  const auto length = std::clamp<std::int64_t>(selection.length, 0, units - location);

  const auto all = tq_base::split_graphemes(text);
  const Graphemes graphemes(all);
  const Place start = locate(graphemes, location);
  const Place end = locate(graphemes, location + length);
  return {last(graphemes.first(start.index), std::min(max_before, kMaxGraphemesBesideCaret)),
          end.is_boundary ? first(graphemes.subspan(end.index), std::min(max_after, kMaxGraphemesBesideCaret)) : ""};
}

std::string first_graphemes(std::string_view text, std::size_t count) {
  if (text.size() <= count) return std::string(text);
  return first(tq_base::split_graphemes(text), count);
}

}  // namespace tq_native
