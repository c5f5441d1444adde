#pragma once

#include "tq_native/hotkey_binding.hpp"
#include "tq_platform/keyboard.hpp"

namespace tq_native {

/// Whether the target is held after the event; nothing when the event doesn't tell. Extra modifiers don't matter.
std::optional<bool> evaluate_press_state(const HotkeyTarget& target, bool currently_pressed,
                                         const tq_platform::KeyEvent& event);

}  // namespace tq_native
