#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq_desktop {

/// The cleaned text as it should go in behind `before_caret`, the text just before the caret, so that it neither sticks
/// to the words before it nor starts a sentence in the middle of one. When the field could not be read, the text as it
/// is. `spoken` is the transcript, for the case that its first word had.
std::string joined_to(std::string_view text, std::string_view spoken, const std::optional<std::string>& before_caret);

}  // namespace tq_desktop
