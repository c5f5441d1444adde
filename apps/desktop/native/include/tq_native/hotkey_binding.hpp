#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tq_platform/keys.hpp"
#include "tq_types/dictation.hpp"

namespace tq_native {

using tq_types::DictationMode;
using tq_types::HotkeyTrigger;

/// A set of modifier families: a member means the key of either side.
struct HotkeyModifiers {
  enum : std::uint64_t { Command = 1, Option = 2, Control = 4, Shift = 8, Fn = 16 };

  std::uint64_t bits = 0;

  static HotkeyModifiers from_flags(tq_platform::KeyFlags flags);

  bool contains(HotkeyModifiers other) const { return (bits & other.bits) == other.bits; }
  bool operator==(const HotkeyModifiers&) const = default;
};

/// One modifier key alone.
enum class SingleKey {
  Fn,
  RightOption,
  LeftOption,
  RightCommand,
  LeftCommand,
  RightControl,
  LeftControl,
  RightShift,
  LeftShift
};
TQ_ENUM_NAMES(SingleKey, "fnKey", "rightOption", "leftOption", "rightCommand", "leftCommand", "rightControl",
              "leftControl", "rightShift", "leftShift")

struct ModifierCombo {
  HotkeyModifiers modifiers;
  bool operator==(const ModifierCombo&) const = default;
};

struct KeyCombo {
  tq_platform::KeyCode key_code = 0;
  HotkeyModifiers modifiers;
  bool operator==(const KeyCombo&) const = default;
};

using HotkeyTarget = std::variant<SingleKey, ModifierCombo, KeyCombo>;

/// For the log.
std::string describe(const HotkeyTarget& target);
bool needs_fn_key(const HotkeyTarget& target);

struct HotkeyBinding {
  /// As it was given, but trimmed.
  std::string shortcut;
  HotkeyTarget target;
  HotkeyTrigger trigger{};
  DictationMode mode{};
  std::uint32_t debounce_ms = 0;
  std::uint32_t double_tap_window_ms = 0;

  /// Takes "Right Option", "Control+Shift" or "cmd+shift+space". Case, spaces, underscores and hyphens in a name don't
  /// matter.
  static std::optional<HotkeyBinding> parse(std::string_view shortcut, HotkeyTrigger trigger, DictationMode mode,
                                            std::uint32_t debounce_ms, std::uint32_t double_tap_window_ms);

  bool operator==(const HotkeyBinding&) const = default;
};

}  // namespace tq_native
