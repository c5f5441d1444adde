#include "hotkey/press_state.hpp"

#include <utility>

namespace tq_native {
namespace {

using tq_platform::KeyEvent;
using enum KeyEvent::Type;

bool all_held(HotkeyModifiers wanted, const KeyEvent& event) {
  return HotkeyModifiers::from_flags(event.flags).contains(wanted);
}

/// After Fn, `SingleKey` is in the order of the platform's table.
const tq_platform::ModifierKey& side_key(SingleKey key) {
  return tq_platform::kModifierKeys.at(std::to_underlying(key) - std::to_underlying(SingleKey::RightOption));
}

std::optional<bool> evaluate(SingleKey key, bool currently_pressed, const KeyEvent& event) {
  if (event.type != FlagsChanged) return std::nullopt;
  if (key == SingleKey::Fn) return (event.flags & tq_platform::flag::kFn) != 0;
  const auto& [code, family, side] = side_key(key);
  if ((event.flags & family) == 0) return false;
  return event.key_code == code || currently_pressed || (event.flags & side) != 0;
}

std::optional<bool> evaluate(ModifierCombo combo, bool, const KeyEvent& event) {
  if (event.type != FlagsChanged) return std::nullopt;
  return all_held(combo.modifiers, event);
}

std::optional<bool> evaluate(KeyCombo combo, bool currently_pressed, const KeyEvent& event) {
  if (event.type == KeyDown && event.key_code == combo.key_code) return all_held(combo.modifiers, event);
  if (event.type == KeyUp && event.key_code == combo.key_code) return false;
  if (event.type == FlagsChanged && currently_pressed && !all_held(combo.modifiers, event)) return false;
  return std::nullopt;
}

}  // namespace

std::optional<bool> evaluate_press_state(const HotkeyTarget& target, bool currently_pressed, const KeyEvent& event) {
  return std::visit([&](auto watched) { return evaluate(watched, currently_pressed, event); }, target);
}

}  // namespace tq_native
