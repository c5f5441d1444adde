#include "x11/typist.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <thread>

#include "identity/application_identity.hpp"
#include "tq_base/owned.hpp"
#include "x11/windows.hpp"

namespace tq_platform::x11 {
namespace {

std::vector<KeyMove> pressing(const std::vector<Key>& keys) {
  std::vector<KeyMove> moves;
  for (const Key key : keys) moves.push_back({key, true});
  return moves;
}

std::vector<KeyMove> releasing(const std::vector<Key>& keys) {
  std::vector<KeyMove> moves;
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) moves.push_back({*key, false});
  return moves;
}

}  // namespace

Key Typist::key_for(KeySym symbol) const { return stroke_for(x_, symbol).value_or(Stroke{}).key; }

bool Typist::paste(std::chrono::milliseconds hold, std::chrono::milliseconds time_limit,
                   const std::function<void()>& announce) {
  const auto window = active_window(x_);
  if (!window) return false;
  const auto wanted = identity::paste_keys_of(class_of(x_, *window));
  if (wanted == identity::PasteKeys::Missing) return false;

  const bool shifted = wanted == identity::PasteKeys::ControlShiftV;
  std::vector<Key> keys{key_for(XK_Control_L)};
  if (shifted) keys.push_back(key_for(XK_Shift_L));
  const Lent v = v_key();
  keys.push_back(v.key);
  // An application looks a key up only when it reads the event, so the meaning has to last until then.
  const tq_base::ScopeExit give_back([&] {
    if (!v.borrowed) return;
    await_events_read(x_, *window, time_limit);
    give_meaning(v.key, NoSymbol, NoSymbol);
    x_.sync();
  });
  if (std::ranges::contains(keys, 0)) return false;
  // Read as the window will read it: a chord that gives another symbol would be typed, as a control character.
  if (symbol_at(x_, v.key, ControlMask | (shifted ? ShiftMask : 0)) != (shifted ? XK_V : XK_v)) return false;

  announce();
  const bool pressed = hub_.send(pressing(keys));
  std::this_thread::sleep_for(hold);
  return hub_.send(releasing(keys)) && pressed;
}

// Toolkits match the paste shortcut by its symbol, so in a layout without Latin letters the V key's position would
// give another letter, which a terminal types. Some match Shift+Ctrl+V by v and some by V, so the key must give both,
// as a real V key does.
Typist::Lent Typist::v_key() {
  if (const auto stroke = stroke_for(x_, XK_v);
      stroke && !stroke->shifted && symbol_at(x_, stroke->key, ShiftMask) == XK_V)
    return {stroke->key};
  const std::vector<Key> spare = spare_keys(x_);
  if (spare.empty()) return {};
  give_meaning(spare.front(), XK_v, XK_V);
  // Before the keys go down on the hub's connection.
  x_.sync();
  return {spare.front(), true};
}

bool Typist::press(KeyCode code) {
  const auto key = key_at(code);
  return key && active_window(x_) && hub_.send({{*key, true}, {*key, false}});
}

bool Typist::type(std::u32string_view text, std::chrono::milliseconds time_limit) {
  const auto window = active_window(x_);
  if (!window) return false;

  // Caps Lock would turn the letters' case around.
  XkbStateRec before{};
  XkbGetState(x_.display(), XkbUseCoreKbd, &before);
  XkbLockModifiers(x_.display(), XkbUseCoreKbd, LockMask, 0);
  const tq_base::ScopeExit relock([&] {
    XkbLockModifiers(x_.display(), XkbUseCoreKbd, LockMask, before.locked_mods & LockMask);
    x_.sync();
  });

  while (!text.empty()) {
    if (!type_some(text, *window, time_limit)) return false;
  }
  return true;
}

// The layout's own keys come first, as a virtual machine passes on only a key's position.
bool Typist::type_some(std::u32string_view& text, Window window, std::chrono::milliseconds time_limit) {
  const Key shift = key_for(XK_Shift_L);
  const std::vector<Key> spare = spare_keys(x_);
  std::size_t borrowed = 0;
  std::vector<KeyMove> moves;
  for (; !text.empty(); text.remove_prefix(1)) {
    const KeySym symbol = symbol_of(text.front());
    auto stroke = stroke_for(x_, symbol);
    if (!stroke) {
      if (borrowed == spare.size()) break;
      stroke = Stroke{spare[borrowed++]};
      // Given once, a letter would be paired with its other case.
      give_meaning(stroke->key, symbol, symbol);
    }
    const auto keys = stroke->shifted ? std::vector{shift, stroke->key} : std::vector{stroke->key};
    moves.append_range(pressing(keys));
    moves.append_range(releasing(keys));
  }
  x_.sync();
  const bool sent = !moves.empty() && hub_.send(moves);

  // An application looks a key up only when it reads the event, so the meaning has to last until then.
  if (borrowed > 0) await_events_read(x_, window, time_limit);
  while (borrowed > 0) give_meaning(spare[--borrowed], NoSymbol, NoSymbol);
  return sent;
}

void Typist::give_meaning(Key key, KeySym unshifted, KeySym shifted) {
  KeySym levels[] = {unshifted, shifted};
  XChangeKeyboardMapping(x_.display(), static_cast<int>(key), 2, levels, 1);
}

}  // namespace tq_platform::x11
