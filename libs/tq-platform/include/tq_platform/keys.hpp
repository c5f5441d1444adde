#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The vocabulary of keyboard events. A back end translates its own codes and masks into these.
namespace tq_platform {

/// A virtual key code: a position on the ANSI keyboard.
using KeyCode = std::uint16_t;

namespace key {
inline constexpr KeyCode kReturn = 36;
inline constexpr KeyCode kTab = 48;
inline constexpr KeyCode kSpace = 49;
inline constexpr KeyCode kEscape = 53;
inline constexpr KeyCode kRightCommand = 54;
inline constexpr KeyCode kLeftCommand = 55;
inline constexpr KeyCode kLeftShift = 56;
inline constexpr KeyCode kLeftOption = 58;
inline constexpr KeyCode kLeftControl = 59;
inline constexpr KeyCode kRightShift = 60;
inline constexpr KeyCode kRightOption = 61;
inline constexpr KeyCode kRightControl = 62;
inline constexpr KeyCode kFn = 63;
/// Any key that has no code here.
inline constexpr KeyCode kOther = 0xffff;
}  // namespace key

struct NamedKey {
  std::string_view name;
  KeyCode code;
};

/// The ordinary keys that a shortcut can name.
// clang-format off
inline constexpr auto kNamedKeys = std::to_array<NamedKey>({
    {"space", key::kSpace}, {"return", key::kReturn}, {"enter", key::kReturn}, {"tab", key::kTab},
    {"escape", key::kEscape}, {"esc", key::kEscape},
    {"a", 0}, {"b", 11}, {"c", 8}, {"d", 2}, {"e", 14}, {"f", 3}, {"g", 5}, {"h", 4}, {"i", 34}, {"j", 38}, {"k", 40},
    {"l", 37}, {"m", 46}, {"n", 45}, {"o", 31}, {"p", 35}, {"q", 12}, {"r", 15}, {"s", 1}, {"t", 17}, {"u", 32},
    {"v", 9}, {"w", 13}, {"x", 7}, {"y", 16}, {"z", 6},
    {"0", 29}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25},
    {"f1", 122}, {"f2", 120}, {"f3", 99}, {"f4", 118}, {"f5", 96}, {"f6", 97}, {"f7", 98}, {"f8", 100}, {"f9", 101},
    {"f10", 109}, {"f11", 103}, {"f12", 111},
});

/// Further keys, which a grabbed chord can have but the key tap does not know.
inline constexpr auto kChordOnlyKeys = std::to_array<NamedKey>({
    {"backspace", 51}, {"/", 44}, {".", 47}, {",", 43}, {";", 41}, {"'", 39}, {"[", 33}, {"]", 30}, {"-", 27},
    {"=", 24}, {"`", 50},
});
// clang-format on

/// The modifiers that are down: for each held key its family's bit and its side's bit.
using KeyFlags = std::uint64_t;

namespace flag {
inline constexpr KeyFlags kShift = 0x20000;
inline constexpr KeyFlags kControl = 0x40000;
inline constexpr KeyFlags kOption = 0x80000;
inline constexpr KeyFlags kCommand = 0x100000;
inline constexpr KeyFlags kFn = 0x800000;
}  // namespace flag

struct ModifierKey {
  KeyCode code;
  KeyFlags family;
  KeyFlags side;
};

inline constexpr auto kModifierKeys = std::to_array<ModifierKey>({
    {key::kRightOption, flag::kOption, 0x40},
    {key::kLeftOption, flag::kOption, 0x20},
    {key::kRightCommand, flag::kCommand, 0x10},
    {key::kLeftCommand, flag::kCommand, 0x08},
    {key::kRightControl, flag::kControl, 0x2000},
    {key::kLeftControl, flag::kControl, 0x01},
    {key::kRightShift, flag::kShift, 0x04},
    {key::kLeftShift, flag::kShift, 0x02},
});

}  // namespace tq_platform
