#pragma once

#include <string>
#include <string_view>

namespace tq_platform::identity {

/// The guards and the injection rules match whole bundle identifiers, so an application that they know must be given
/// its own. Any other keeps its name, in lower case. The name is a window's class, a Wayland or Flatpak application id,
/// or a program's.
std::string bundle_id_of(std::string_view name);

/// Whether the name is that of a desktop's back end of the portals, or of the helper whose dialog it shows: the
/// questions that they ask the user are never where a dictation goes.
bool is_portal_back_end(std::string_view name);

enum class PasteKeys {
  ControlV,
  ControlShiftV,
  /// The old terminals have no keys that paste from the clipboard.
  Missing,
};

PasteKeys paste_keys_of(std::string_view name);

}  // namespace tq_platform::identity
