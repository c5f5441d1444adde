#pragma once

#include <string>
#include <string_view>

namespace tq_desktop {

/// Text as an engine gives it that writes neither capitals nor punctuation: none of ".,!?;:" and no capital after
/// its first character, which the clean-up's earlier stages may have raised.
bool is_bare_transcript(std::string_view text);

/// A bare transcript in sentence case, with a capital "I" and a closing full stop. Any other text as it is.
std::string punctuate_bare_transcript(std::string_view text);

}  // namespace tq_desktop
