#include "wayland/keymap.hpp"

#include <format>

namespace tq_platform::wayland {
namespace {

constexpr std::size_t most_spare_keys = 16;

xkb_keysym_t keysym_of(char32_t character) {
  // The control characters that a text holds are keys of their own.
  if (character == U'\n') return XKB_KEY_Return;
  if (character == U'\t') return XKB_KEY_Tab;
  return xkb_utf32_to_keysym(character);
}

}  // namespace

std::optional<Keymap> Keymap::us() {
  XkbContext context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return std::nullopt;
  const xkb_rule_names names{.rules = "evdev", .model = "pc105", .layout = "us", .variant = "", .options = ""};
  XkbKeymap keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return std::nullopt;
  return Keymap(std::move(context), std::move(keymap));
}

Keymap::Keymap(XkbContext context, XkbKeymap keymap) : context_(std::move(context)), keymap_(std::move(keymap)) {
  const tq_base::Owned<char, free> text(xkb_keymap_get_as_string(keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1));
  text_ = text.get();
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_.get()); key <= xkb_keymap_max_keycode(keymap_.get()); ++key) {
    if (xkb_keymap_num_layouts_for_key(keymap_.get(), key) == 0) {
      if (xkb_keymap_key_get_name(keymap_.get(), key) && spare_keys_.size() < most_spare_keys && key > 8)
        spare_keys_.push_back(key);
      continue;
    }
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      const xkb_keysym_t* symbols = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap_.get(), key, 0, level, &symbols);
      // The first key wins, and the main block comes before the keypad.
      if (count == 1) strokes_.try_emplace(symbols[0], Stroke{key - evdev_offset, level == 1});
    }
  }
}

std::optional<Keymap::Stroke> Keymap::stroke_for(char32_t character) const {
  const auto found = strokes_.find(keysym_of(character));
  if (found == strokes_.end()) return std::nullopt;
  return found->second;
}

std::string Keymap::with_spare_keys(std::u32string_view characters) const {
  std::string keys;
  for (std::size_t index = 0; index < characters.size(); ++index) {
    char name[64];
    xkb_keysym_get_name(keysym_of(characters[index]), name, sizeof name);
    keys += std::format("\tkey <{}> {{ [ {}, {} ] }};\n", xkb_keymap_key_get_name(keymap_.get(), spare_keys_.at(index)),
                        name, name);
  }
  // The symbols' section ends with the first line that starts with its closing brace.
  const std::size_t symbols = text_.find("xkb_symbols");
  const std::size_t end = text_.find("\n};", symbols);
  std::string text = text_;
  text.insert(end + 1, keys);
  return text;
}

}  // namespace tq_platform::wayland
