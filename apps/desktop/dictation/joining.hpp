#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq_desktop {

/// Whether what follows `text` starts a sentence: so it does after a stop, at the end of a line, or with no text.
bool ends_a_sentence(std::string_view text);

/// The letters and digits of a word, without the marks around it.
std::string_view core_of(std::string_view word);

/// "I" and "I'm" keep their capital anywhere.
bool is_first_person(std::string_view word);

/// The cleaned text as it should go in behind `before_caret`, the text just before the caret, so that it neither sticks
/// to the words before it nor starts a sentence in the middle of one. When the field could not be read, the text as it
/// is. `spoken` is the transcript, for the case that its first word had.
std::string joined_to(std::string_view text, std::string_view spoken, const std::optional<std::string>& before_caret);

}  // namespace tq_desktop
