#pragma once

#include <string>
#include <string_view>

namespace tq_platform::x11 {

/// The guards and the injection rules match whole bundle identifiers, so an application that they know must be given
/// its own. Any other keeps its class, in lower case.
std::string bundle_id_of(std::string_view window_class);

enum class PasteKeys {
  ControlV,
  ControlShiftV,
  /// The old terminals have no keys that paste from the clipboard.
  Missing,
};

PasteKeys paste_keys_of(std::string_view window_class);

}  // namespace tq_platform::x11
