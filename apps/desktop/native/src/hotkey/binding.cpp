#include <algorithm>
#include <format>

#include "tq_base/overloaded.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_native/hotkey_binding.hpp"

namespace tq_native {
namespace {

namespace flag = tq_platform::flag;

template <class T>
struct Spellings {
  T value;
  std::initializer_list<std::string_view> words;
};

constexpr Spellings<SingleKey> kSingleKeys[] = {
    {SingleKey::Fn, {"fn", "globe"}},
    {SingleKey::RightOption, {"rightoption", "rightalt", "roption"}},
    {SingleKey::LeftOption, {"leftoption", "leftalt", "loption", "option"}},
    {SingleKey::RightCommand, {"rightcommand", "rightcmd", "rcmd"}},
    {SingleKey::LeftCommand, {"leftcommand", "leftcmd", "lcmd"}},
    {SingleKey::RightControl, {"rightcontrol", "rightctrl", "rctrl"}},
    {SingleKey::LeftControl, {"leftcontrol", "leftctrl", "lctrl"}},
    {SingleKey::RightShift, {"rightshift", "rshift"}},
    {SingleKey::LeftShift, {"leftshift", "lshift"}},
};

constexpr Spellings<std::uint64_t> kModifiers[] = {
    {HotkeyModifiers::Command, {"cmd", "command", "super", "meta", "commandorcontrol", "cmdorctrl", "commandorctrl"}},
    {HotkeyModifiers::Option, {"opt", "option", "alt"}},
    {HotkeyModifiers::Control, {"ctrl", "control"}},
    {HotkeyModifiers::Shift, {"shift"}},
    {HotkeyModifiers::Fn, {"fn", "globe"}},
};

constexpr std::pair<std::uint64_t, tq_platform::KeyFlags> kModifierFlags[] = {
    {HotkeyModifiers::Command, flag::kCommand}, {HotkeyModifiers::Option, flag::kOption},
    {HotkeyModifiers::Control, flag::kControl}, {HotkeyModifiers::Shift, flag::kShift},
    {HotkeyModifiers::Fn, flag::kFn},
};

template <class T, std::size_t size>
std::optional<T> look_up(const Spellings<T> (&table)[size], std::string_view word) {
  for (const auto& entry : table) {
    if (std::ranges::contains(entry.words, word)) return entry.value;
  }
  return std::nullopt;
}

std::optional<tq_platform::KeyCode> virtual_key_code(std::string_view name) {
  const auto* key = std::ranges::find(tq_platform::kNamedKeys, name, &tq_platform::NamedKey::name);
  return key == tq_platform::kNamedKeys.end() ? std::nullopt : std::optional(key->code);
}

std::string normalized(std::string_view text) {
  std::string result = tq_base::to_lowercase(text);
  std::erase_if(result, [](char c) { return c == ' ' || c == '_' || c == '-'; });
  return result;
}

// Normalising would delete such a key and leave its modifiers to start dictations by themselves.
bool names_the_hyphen_key(std::string_view shortcut) {
  return std::ranges::any_of(tq_base::split(shortcut, '+'), [](std::string_view piece) {
    return !tq_base::is_blank(piece) && normalized(piece).empty();
  });
}

std::optional<HotkeyModifiers> parse_modifiers(std::span<const std::string_view> words) {
  HotkeyModifiers modifiers;
  for (const std::string_view word : words) {
    const auto modifier = look_up(kModifiers, word);
    if (!modifier) return std::nullopt;
    modifiers.bits |= *modifier;
  }
  return modifiers;
}

std::optional<HotkeyTarget> parse_target(std::string_view shortcut) {
  if (names_the_hyphen_key(shortcut)) return std::nullopt;
  const std::string text = normalized(shortcut);
  if (const auto key = look_up(kSingleKeys, text)) return *key;

  auto pieces = tq_base::split(text, '+');
  std::erase(pieces, "");
  if (pieces.empty()) return std::nullopt;
  if (const auto all = parse_modifiers(pieces); all && pieces.size() > 1) return ModifierCombo{*all};

  const auto key_code = virtual_key_code(pieces.back());
  const auto modifiers = parse_modifiers(std::span(pieces).first(pieces.size() - 1));
  if (!key_code || !modifiers) return std::nullopt;
  return KeyCombo{*key_code, *modifiers};
}

}  // namespace

HotkeyModifiers HotkeyModifiers::from_flags(tq_platform::KeyFlags flags) {
  HotkeyModifiers modifiers;
  for (const auto& [bit, family] : kModifierFlags) {
    if (flags & family) modifiers.bits |= bit;
  }
  return modifiers;
}

std::string describe(const HotkeyTarget& target) {
  return std::visit(
      tq_base::Overloaded{
          [](SingleKey key) { return std::string(tq_base::enum_name(key)); },
          [](ModifierCombo combo) { return std::format("modifierCombo({})", combo.modifiers.bits); },
          [](KeyCombo combo) { return std::format("keyCombo({}, {})", combo.key_code, combo.modifiers.bits); },
      },
      target);
}

bool needs_fn_key(const HotkeyTarget& target) {
  return std::visit(tq_base::Overloaded{
                        [](SingleKey key) { return key == SingleKey::Fn; },
                        [](auto combo) { return combo.modifiers.contains({HotkeyModifiers::Fn}); },
                    },
                    target);
}

std::optional<HotkeyBinding> HotkeyBinding::parse(std::string_view shortcut, HotkeyTrigger trigger, DictationMode mode,
                                                  std::uint32_t debounce_ms, std::uint32_t double_tap_window_ms) {
  shortcut = tq_base::trim(shortcut);
  return parse_target(shortcut).transform([&](HotkeyTarget target) {
    return HotkeyBinding{std::string(shortcut), target, trigger, mode, debounce_ms, double_tap_window_ms};
  });
}

}  // namespace tq_native
