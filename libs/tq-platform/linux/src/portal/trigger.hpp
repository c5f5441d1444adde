#pragma once

#include <optional>
#include <string>

#include "tq_platform/keyboard.hpp"

namespace tq_platform::portal {

/// A chord in the form that a portal takes as a preferred trigger: "CTRL+SHIFT+space". Null for a key that has no
/// name there, or for Fn, which no desktop binds.
std::optional<std::string> trigger_of(Chord chord);

}  // namespace tq_platform::portal
