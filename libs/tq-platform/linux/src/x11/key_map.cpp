#include "x11/key_map.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <span>

#include "tq_base/owned.hpp"

namespace tq_platform::x11 {
namespace {

/// X numbers its keys eight above the kernel.
constexpr Key kernel_offset = 8;

struct Position {
  KeyCode code;
  Key kernel_key;
};

consteval Position at(std::string_view name, Key kernel_key) {
  const auto named = std::ranges::find(kNamedKeys, name, &NamedKey::name);
  return {(named != kNamedKeys.end() ? named : std::ranges::find(kChordOnlyKeys, name, &NamedKey::name))->code,
          kernel_key};
}

// clang-format off
constexpr Position positions[] = {
    at("space", KEY_SPACE), at("return", KEY_ENTER), at("tab", KEY_TAB), at("escape", KEY_ESC),
    at("a", KEY_A), at("b", KEY_B), at("c", KEY_C), at("d", KEY_D), at("e", KEY_E), at("f", KEY_F), at("g", KEY_G),
    at("h", KEY_H), at("i", KEY_I), at("j", KEY_J), at("k", KEY_K), at("l", KEY_L), at("m", KEY_M), at("n", KEY_N),
    at("o", KEY_O), at("p", KEY_P), at("q", KEY_Q), at("r", KEY_R), at("s", KEY_S), at("t", KEY_T), at("u", KEY_U),
    at("v", KEY_V), at("w", KEY_W), at("x", KEY_X), at("y", KEY_Y), at("z", KEY_Z),
    at("0", KEY_0), at("1", KEY_1), at("2", KEY_2), at("3", KEY_3), at("4", KEY_4),
    at("5", KEY_5), at("6", KEY_6), at("7", KEY_7), at("8", KEY_8), at("9", KEY_9),
    at("f1", KEY_F1), at("f2", KEY_F2), at("f3", KEY_F3), at("f4", KEY_F4), at("f5", KEY_F5), at("f6", KEY_F6),
    at("f7", KEY_F7), at("f8", KEY_F8), at("f9", KEY_F9), at("f10", KEY_F10), at("f11", KEY_F11), at("f12", KEY_F12),
    at("backspace", KEY_BACKSPACE), at("/", KEY_SLASH), at(".", KEY_DOT), at(",", KEY_COMMA), at(";", KEY_SEMICOLON),
    at("'", KEY_APOSTROPHE), at("[", KEY_LEFTBRACE), at("]", KEY_RIGHTBRACE), at("-", KEY_MINUS), at("=", KEY_EQUAL),
    at("`", KEY_GRAVE),
};
// clang-format on

KeyCode modifier_code_of(KeySym symbol) {
  switch (symbol) {
    case XK_Shift_L: return key::kLeftShift;
    case XK_Shift_R: return key::kRightShift;
    case XK_Control_L: return key::kLeftControl;
    case XK_Control_R: return key::kRightControl;
    case XK_Alt_L: return key::kLeftOption;
    case XK_Alt_R:
    case XK_ISO_Level3_Shift: return key::kRightOption;
    case XK_Super_L: return key::kLeftCommand;
    case XK_Super_R: return key::kRightCommand;
    default: return key::kOther;
  }
}

void free_map(XkbDescPtr map) { XkbFreeKeyboard(map, 0, True); }

/// Asked for anew each time: Xlib's own copy follows a change of layout only once its events have been read.
tq_base::Owned<XkbDescRec, free_map> current_map(const Connection& x) {
  return tq_base::Owned<XkbDescRec, free_map>(XkbGetMap(x.display(), XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
}

}  // namespace

std::optional<Key> key_at(KeyCode code) {
  const auto* found = std::ranges::find(positions, code, &Position::code);
  if (found == std::end(positions)) return std::nullopt;
  return found->kernel_key + kernel_offset;
}

KeyCode code_of(Key key) {
  const auto* found = std::ranges::find(positions, key - kernel_offset, &Position::kernel_key);
  return found == std::end(positions) ? key::kOther : found->code;
}

std::optional<ModifierKey> modifier_of(const Connection& x, Key key) {
  const KeyCode code = modifier_code_of(XkbKeycodeToKeysym(x.display(), key, 0, 0));
  const auto found = std::ranges::find(kModifierKeys, code, &ModifierKey::code);
  if (found == kModifierKeys.end()) return std::nullopt;
  return *found;
}

unsigned mask_of(KeyFlags families) {
  return (families & flag::kShift ? ShiftMask : 0) | (families & flag::kControl ? ControlMask : 0) |
         (families & flag::kOption ? Mod1Mask : 0) | (families & flag::kCommand ? Mod4Mask : 0);
}

std::optional<Stroke> stroke_for(const Connection& x, KeySym symbol) {
  const auto map = current_map(x);
  XkbStateRec state{};
  if (!map || XkbGetState(x.display(), XkbUseCoreKbd, &state) != Success) return std::nullopt;
  for (Key key = map->min_key_code; key <= map->max_key_code; ++key) {
    for (const bool shifted : {false, true}) {
      unsigned used = 0;
      KeySym given = NoSymbol;
      XkbTranslateKeyCode(map.get(), key, XkbBuildCoreState(shifted ? ShiftMask : 0, state.group), &used, &given);
      if (given == symbol) return Stroke{key, shifted};
    }
  }
  return std::nullopt;
}

KeySym symbol_at(const Connection& x, Key key, unsigned modifiers) {
  const auto map = current_map(x);
  XkbStateRec state{};
  if (!map || XkbGetState(x.display(), XkbUseCoreKbd, &state) != Success) return NoSymbol;
  unsigned used = 0;
  KeySym given = NoSymbol;
  XkbTranslateKeyCode(map.get(), key, XkbBuildCoreState(modifiers, state.group), &used, &given);
  return given;
}

KeySym symbol_of(char32_t character) {
  const bool is_latin1 = (character >= 0x20 && character < 0x7f) || (character >= 0xa0 && character <= 0xff);
  return is_latin1 ? character : 0x01000000 | character;
}

std::vector<Key> keys_down(const Connection& x) {
  char bits[32] = {};
  XQueryKeymap(x.display(), bits);
  std::vector<Key> keys;
  for (Key key = 0; key < 8 * std::size(bits); ++key) {
    if (bits[key / 8] >> (key % 8) & 1) keys.push_back(key);
  }
  return keys;
}

std::vector<Key> spare_keys(const Connection& x) {
  const auto map = current_map(x);
  if (!map) return {};
  std::vector<Key> keys;
  // Some toolkits take the lowest number for "no key".
  for (Key key = map->min_key_code + 1; key <= map->max_key_code; ++key) {
    const std::span symbols(XkbKeySymsPtr(map.get(), key), XkbKeyNumSyms(map.get(), key));
    if (std::ranges::all_of(symbols, [](KeySym symbol) { return symbol == NoSymbol; })) keys.push_back(key);
  }
  return keys;
}

}  // namespace tq_platform::x11
