#include "dictation/joining.hpp"

#include <algorithm>

#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

constexpr std::u32string_view kClosingMarks = U".,!?;:)]}\"'\u2019\u201D%";
constexpr std::u32string_view kSentenceEnds = U".!?";
constexpr std::u32string_view kAfterSentenceEnd = U")]}\"'\u2019\u201D";

}  // namespace

bool ends_a_sentence(std::string_view text) {
  const std::string_view trimmed = tq_base::trim_end(text);
  if (text.substr(trimmed.size()).find_first_of("\n\r") != std::string_view::npos) return true;
  std::u32string chars = tq_base::decode_utf8(trimmed);
  while (!chars.empty() && kAfterSentenceEnd.contains(chars.back())) chars.pop_back();
  return chars.empty() || kSentenceEnds.contains(chars.back());
}

std::string_view core_of(std::string_view word) {
  while (!word.empty() && !tq_base::is_alphanumeric(tq_base::first_char(word).value)) {
    word.remove_prefix(tq_base::first_char(word).size_in_bytes);
  }
  while (!word.empty() && !tq_base::is_alphanumeric(tq_base::last_char(word).value)) {
    word.remove_suffix(tq_base::last_char(word).size_in_bytes);
  }
  return word;
}

bool is_first_person(std::string_view word) { return word == "I" || word.starts_with("I'"); }

namespace {

/// The clean-up's capital taken back where the speech had the word in lower case; a name or a term keeps its own.
std::string with_spoken_case(std::string_view text, std::string_view spoken) {
  const std::string_view written = core_of(tq_base::split_whitespace(text).front());
  if (written.empty() || written.data() != text.data() || is_first_person(written)) return std::string(text);
  const std::string lowered = tq_base::to_lowercase(written);
  const bool was_said_so = std::ranges::any_of(tq_base::split_whitespace(spoken),
                                               [&](std::string_view word) { return core_of(word) == lowered; });
  if (!was_said_so || lowered == written) return std::string(text);
  return lowered + std::string(text.substr(written.size()));
}

}  // namespace

std::string joined_to(std::string_view text, std::string_view spoken, const std::optional<std::string>& before_caret) {
  if (!before_caret || before_caret->empty() || tq_base::is_blank(text)) return std::string(text);
  const char32_t last = tq_base::last_char(*before_caret).value;
  const bool sticks = tq_base::is_alphanumeric(last) || kClosingMarks.contains(last);
  const bool starts_a_word = tq_base::is_alphanumeric(tq_base::first_char(text).value);
  std::string joined = ends_a_sentence(*before_caret) ? std::string(text) : with_spoken_case(text, spoken);
  return sticks && starts_a_word ? " " + joined : joined;
}

}  // namespace tq_desktop
