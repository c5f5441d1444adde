#include "portal/trigger.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace tq_platform::portal {
namespace {

struct KeyName {
  std::string_view ours;
  /// The key's symbol, as the desktop names it.
  std::string_view symbol;
};

// Letters, digits and F keys have the same name in both; these do not.
// clang-format off
constexpr auto kRenamed = std::to_array<KeyName>({
    {"return", "Return"}, {"tab", "Tab"}, {"escape", "Escape"}, {"backspace", "BackSpace"}, {"/", "slash"},
    {".", "period"}, {",", "comma"}, {";", "semicolon"}, {"'", "apostrophe"}, {"[", "bracketleft"},
    {"]", "bracketright"}, {"-", "minus"}, {"=", "equal"}, {"`", "grave"},
});
// clang-format on

std::optional<std::string_view> our_name_of(KeyCode code) {
  for (const auto& keys : {std::span<const NamedKey>(kNamedKeys), std::span<const NamedKey>(kChordOnlyKeys)}) {
    const auto found = std::ranges::find(keys, code, &NamedKey::code);
    if (found != keys.end()) return found->name;
  }
  return std::nullopt;
}

std::string symbol_of(std::string_view ours) {
  const auto renamed = std::ranges::find(kRenamed, ours, &KeyName::ours);
  if (renamed != kRenamed.end()) return std::string(renamed->symbol);
  std::string symbol(ours);
  if (symbol.size() > 1 && symbol[0] == 'f') symbol[0] = 'F';
  return symbol;
}

}  // namespace

std::optional<std::string> trigger_of(Chord chord) {
  if (chord.modifiers & flag::kFn) return std::nullopt;
  const auto name = our_name_of(chord.key_code);
  if (!name) return std::nullopt;
  std::string trigger;
  for (const auto& [family, word] : {std::pair{flag::kControl, "CTRL+"}, std::pair{flag::kOption, "ALT+"},
                                     std::pair{flag::kShift, "SHIFT+"}, std::pair{flag::kCommand, "LOGO+"}}) {
    if (chord.modifiers & family) trigger += word;
  }
  return trigger + symbol_of(*name);
}

}  // namespace tq_platform::portal
