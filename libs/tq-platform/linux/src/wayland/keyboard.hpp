#pragma once

#include "tq_platform/focus.hpp"
#include "tq_platform/keyboard.hpp"
#include "tq_platform/linux/backend.hpp"
#include "wayland/key_sender.hpp"

namespace tq_platform::wayland {

/// Binds a chord through the desktop, which then tells its presses and releases.
using ChordBinder = std::function<tq_base::Result<std::unique_ptr<ChordGrab>, std::string>(
    Chord chord, std::function<void(ChordEdge)> handler)>;

struct KeyboardPieces {
  /// The compositor's virtual keyboard, else a desktop portal's; null when there is neither.
  std::shared_ptr<KeySender> keys;
  /// Null where the desktop has no shortcuts portal.
  ChordBinder bind_chord;
};

/// Wayland lets no client hear the keyboard, so `listen` gives null, and a chord is the desktop's to bind. `focus`
/// names the application that the paste keys are for; `before_paste` is called just before they go down.
std::shared_ptr<Keyboard> make_keyboard(KeyboardPieces pieces, std::shared_ptr<Focus> focus,
                                        std::function<void()> before_paste);

/// Where nothing binds a chord for us, the compositor's own bindings must run these.
inline constexpr std::string_view kCompositorBindingAdvice =
    "this desktop lets no application bind a shortcut: bind one in the compositor's settings to run "
    "\"Quelvo --dictation press\" on press and \"Quelvo --dictation release\" on release";

}  // namespace tq_platform::wayland
