#include "portal/trigger.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"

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

using Names = std::pair<std::string_view, std::string_view>;

/// GNOME's accelerator names and Qt's for the modifiers, in lower case, with the Hub's.
// clang-format off
constexpr auto kModifierNames = std::to_array<Names>({
    {"control", "Ctrl"}, {"ctrl", "Ctrl"}, {"primary", "Ctrl"}, {"alt", "Alt"}, {"mod1", "Alt"}, {"shift", "Shift"},
    {"super", "Super"}, {"meta", "Super"}, {"mod4", "Super"}, {"hyper", "Hyper"},
});

/// The keys that the desktops name otherwise than the Hub does, in lower case. Letters, digits and F keys differ only
/// in case.
constexpr auto kKeyNames = std::to_array<Names>({
    {"space", "Space"}, {"return", "Enter"}, {"enter", "Enter"}, {"kp_enter", "Enter"}, {"tab", "Tab"},
    {"escape", "Escape"}, {"esc", "Escape"}, {"backspace", "Backspace"}, {"slash", "/"}, {"period", "."},
    {"comma", ","}, {"semicolon", ";"}, {"apostrophe", "'"}, {"bracketleft", "["}, {"bracketright", "]"},
    {"minus", "-"}, {"equal", "="}, {"grave", "`"},
});
// clang-format on

std::optional<std::string_view> hubs_name(std::span<const Names> names, std::string_view desktops) {
  const auto found = std::ranges::find_if(
      names, [&](const Names& row) { return tq_base::ascii::equals_ignoring_case(row.first, desktops); });
  return found == names.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::string> key_named(std::string_view desktops) {
  if (desktops.empty() || desktops.contains('<') || desktops.contains('>')) return std::nullopt;
  if (const auto renamed = hubs_name(kKeyNames, desktops)) return std::string(*renamed);
  // "d", "f5", "Page_Up": the first letter in upper case.
  std::string key(desktops);
  key[0] = tq_base::ascii::to_upper(key[0]);
  return key;
}

/// A chord in GNOME's form, "<Shift><Control>space". `lone_key` takes one without modifiers.
std::optional<std::string> from_accelerator(std::string_view word, bool lone_key) {
  std::vector<std::string> parts;
  while (word.starts_with('<')) {
    const auto end = word.find('>');
    const auto modifier =
        end == std::string_view::npos ? std::nullopt : hubs_name(kModifierNames, word.substr(1, end - 1));
    if (!modifier) return std::nullopt;
    parts.emplace_back(*modifier);
    word.remove_prefix(end + 1);
  }
  if (parts.empty() && (!lone_key || word.contains('+'))) return std::nullopt;
  const auto key = key_named(word);
  if (!key) return std::nullopt;
  parts.push_back(*key);
  return tq_base::join(parts, "+");
}

/// A chord in Qt's form, "Meta+Shift+Space" or "Ctrl++": modifiers, then one key.
std::optional<std::string> from_key_sequence(std::string_view word) {
  std::string_view key;
  if (word.ends_with("++")) {
    key = "+";
    word.remove_suffix(1);
  } else {
    const auto last = word.rfind('+');
    if (last == std::string_view::npos) return std::nullopt;
    key = word.substr(last + 1);
    word = word.substr(0, last + 1);
  }
  std::vector<std::string> parts;
  for (const auto piece : tq_base::split(word.substr(0, word.size() - 1), '+')) {
    const auto modifier = hubs_name(kModifierNames, piece);
    if (!modifier) return std::nullopt;
    parts.emplace_back(*modifier);
  }
  const auto named = key == "+" ? std::optional<std::string>("+") : key_named(key);
  if (!named) return std::nullopt;
  parts.push_back(*named);
  return tq_base::join(parts, "+");
}

std::optional<std::string> chord_in(std::string_view word, bool lone_key) {
  if (auto chord = from_accelerator(word, lone_key)) return chord;
  return from_key_sequence(word);
}

}  // namespace

std::string readable_trigger(std::string_view description) {
  // GNOME's, in English.
  constexpr std::string_view kPress = "Press ";
  const bool pressed = description.starts_with(kPress);
  const std::string_view chords = pressed ? description.substr(kPress.size()) : description;
  if (!chords.contains(' ')) {
    if (auto chord = chord_in(chords, /*lone_key=*/true)) return *chord;
    return std::string(description);
  }
  // Several chords, or a sentence in another language around one.
  std::string readable;
  bool found = false;
  for (const auto word : tq_base::split(chords, ' ')) {
    if (!readable.empty()) readable += ' ';
    const auto punctuation = word.find_last_not_of(",;");
    const auto bare = word.substr(0, punctuation == std::string_view::npos ? 0 : punctuation + 1);
    if (auto chord = chord_in(bare, /*lone_key=*/false)) {
      readable += *chord;
      readable += word.substr(bare.size());
      found = true;
    } else {
      readable += word;
    }
  }
  return found ? readable : std::string(description);
}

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
