#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tq_base/owned.hpp"

namespace tq_platform::wayland {

using XkbContext = tq_base::Owned<xkb_context, xkb_context_unref>;
using XkbKeymap = tq_base::Owned<xkb_keymap, xkb_keymap_unref>;

/// The whole US layout, since toolkits ignore the keys that a smaller keymap leaves out, and a few keys of it that have
/// no meaning, which `with_spare_keys` gives any character for a moment.
class Keymap {
 public:
  struct Stroke {
    /// Evdev's.
    std::uint32_t code = 0;
    bool shifted = false;
  };

  /// Nothing when the system has no keyboard descriptions.
  static std::optional<Keymap> us();

  std::optional<Stroke> stroke_for(char32_t character) const;
  /// As a compositor reads it.
  const std::string& text() const { return text_; }
  xkb_keymap* compiled() const { return keymap_.get(); }

  std::size_t spare_key_count() const { return spare_keys_.size(); }
  /// The text of this keymap with the first spare keys meaning these characters, one each, unshifted. There must be
  /// no more of them than spare keys.
  std::string with_spare_keys(std::u32string_view characters) const;
  std::uint32_t spare_key(std::size_t index) const { return spare_keys_.at(index) - evdev_offset; }

 private:
  /// Between XKB's key codes and evdev's.
  static constexpr std::uint32_t evdev_offset = 8;

  Keymap(XkbContext context, XkbKeymap keymap);

  XkbContext context_;
  XkbKeymap keymap_;
  std::string text_;
  std::map<xkb_keysym_t, Stroke> strokes_;
  std::vector<xkb_keycode_t> spare_keys_;
};

}  // namespace tq_platform::wayland
