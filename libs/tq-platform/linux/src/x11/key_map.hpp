#pragma once

#include <optional>

#include "tq_platform/keys.hpp"
#include "x11/connection.hpp"

// Between the platform's key codes and flags, and the X server's keys and masks.
namespace tq_platform::x11 {

/// The X server's number for a key.
using Key = unsigned;

/// Ordinary keys go by their position, whatever the layout.
std::optional<Key> key_at(KeyCode code);
KeyCode code_of(Key key);

/// Modifiers go by what they do, since users swap them. Alt is option, and Super is command.
std::optional<ModifierKey> modifier_of(const Connection& x, Key key);
unsigned mask_of(KeyFlags families);

struct Stroke {
  Key key = 0;
  bool shifted = false;
};

/// How the active layout gives `symbol`, with no other modifier than Shift.
std::optional<Stroke> stroke_for(const Connection& x, KeySym symbol);
/// What an application reads from the key with these modifiers held, in the active layout, as the server maps it now.
KeySym symbol_at(const Connection& x, Key key, unsigned modifiers);
KeySym symbol_of(char32_t character);

std::vector<Key> keys_down(const Connection& x);
/// The keys that the layout gives no meaning.
std::vector<Key> spare_keys(const Connection& x);

}  // namespace tq_platform::x11
