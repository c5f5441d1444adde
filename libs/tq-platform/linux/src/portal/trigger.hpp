#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tq_platform/keyboard.hpp"

namespace tq_platform::portal {

/// A chord in the form that a portal takes as a preferred trigger: "CTRL+SHIFT+space". Null for a key that has no
/// name there, or for Fn, which no desktop binds.
std::optional<std::string> trigger_of(Chord chord);

/// How the desktop says that it bound a shortcut, with each chord in it written as the Hub writes chords:
/// GNOME's "Press <Shift><Control>space" and KDE's "Meta+Shift+Space" become "Shift+Ctrl+Space" and
/// "Super+Shift+Space". A description with no chord that it can read comes back as it was.
std::string readable_trigger(std::string_view description);

}  // namespace tq_platform::portal
