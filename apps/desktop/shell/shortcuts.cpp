#include "shell/shortcuts.hpp"

#include <algorithm>
#include <format>

#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

namespace flag = tq_platform::flag;

struct NamedModifier {
  std::string_view name;
  tq_platform::KeyFlags flag;
};

constexpr NamedModifier kModifiers[] = {
    {"control", flag::kControl},
    {"ctrl", flag::kControl},
    {"shift", flag::kShift},
    {"option", flag::kOption},
    {"opt", flag::kOption},
    {"alt", flag::kOption},
    {"command", flag::kCommand},
    {"cmd", flag::kCommand},
    {"super", flag::kCommand},
    {"meta", flag::kCommand},
    {"commandorcontrol", flag::kControl},
    {"cmdorctrl", flag::kControl},
};

std::vector<std::string_view> pieces_of(std::string_view shortcut) {
  auto pieces = tq_base::split(shortcut, '+');
  for (auto& piece : pieces) piece = tq_base::trim(piece);
  std::erase(pieces, "");
  return pieces;
}

template <class Named, std::size_t size>
const Named* find_named(std::span<const Named, size> table, std::string_view name) {
  const auto found = std::ranges::find(table, tq_base::ascii::lowercased(name), &Named::name);
  return found == table.end() ? nullptr : &*found;
}

/// Also one side's key, as "RightOption" or "left-shift", and Fn.
bool names_a_modifier(std::string_view piece) {
  std::string name = tq_base::ascii::lowercased(piece);
  std::erase_if(name, [](char c) { return c == '-' || c == '_' || c == ' '; });
  for (const std::string_view side : {"left", "right"}) {
    if (name.starts_with(side)) name.erase(0, side.size());
  }
  return name == "fn" || name == "function" || name == "globe" || find_named(std::span(kModifiers), name);
}

/// Letters, digits, the space bar and punctuation, unlike Return, Tab, Escape, Backspace and the function keys.
bool types_a_character(std::string_view key_name) {
  return tq_base::ascii::equals_ignoring_case(key_name, "space") || tq_base::count_chars(key_name) == 1;
}

}  // namespace

bool is_modifier_only_shortcut(std::string_view shortcut) {
  const auto pieces = pieces_of(shortcut);
  return !pieces.empty() && std::ranges::all_of(pieces, names_a_modifier);
}

Result<tq_platform::Chord, std::string> parse_global_shortcut(std::string_view shortcut) {
  shortcut = tq_base::trim(shortcut);
  if (shortcut.empty()) return std::unexpected("shortcut must not be empty");
  const auto pieces = pieces_of(shortcut);
  if (pieces.size() < 2) {
    return std::unexpected(
        std::format("shortcut '{}' must include at least one modifier and one key (e.g. Option+Space)", shortcut));
  }

  tq_platform::Chord chord;
  for (const std::string_view piece : std::span(pieces).first(pieces.size() - 1)) {
    const auto* modifier = find_named(std::span(kModifiers), piece);
    if (!modifier) return std::unexpected(std::format("unsupported shortcut modifier '{}' in '{}'", piece, shortcut));
    chord.modifiers |= modifier->flag;
  }
  const auto* key = find_named(std::span(tq_platform::kNamedKeys), pieces.back());
  if (!key) key = find_named(std::span(tq_platform::kChordOnlyKeys), pieces.back());
  if (!key) return std::unexpected(std::format("unsupported shortcut key '{}' in '{}'", pieces.back(), shortcut));
  // The grab would take what that key types with Shift from every application.
  if (chord.modifiers == flag::kShift && types_a_character(key->name)) {
    return std::unexpected(std::format(
        "shortcut '{}' would stop '{}' with Shift from typing in every application: add Control, Alt or Super",
        shortcut, pieces.back()));
  }
  chord.key_code = key->code;
  return chord;
}

Result<void, std::string> validate_shortcut(std::string_view shortcut) {
  if (!is_modifier_only_shortcut(shortcut)) TQ_CHECK(parse_global_shortcut(shortcut));
  return {};
}

}  // namespace tq_desktop
