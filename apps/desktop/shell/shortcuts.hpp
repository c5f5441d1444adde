#pragma once

#include <string>
#include <string_view>

#include "state/vocabulary.hpp"
#include "tq_platform/keyboard.hpp"

// A shortcut is names joined by "+", in any case: "Control+Shift+Space", "RightOption".
namespace tq_desktop {

/// A bare modifier, or nothing but modifiers. Such a shortcut can't be grabbed, only listened for.
bool is_modifier_only_shortcut(std::string_view shortcut);

/// At least one modifier, then one key.
Result<tq_platform::Chord, std::string> parse_global_shortcut(std::string_view shortcut);

/// Succeeds for either kind.
Result<void, std::string> validate_shortcut(std::string_view shortcut);

}  // namespace tq_desktop
