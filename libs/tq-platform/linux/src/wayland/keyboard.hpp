#pragma once

#include "tq_platform/focus.hpp"
#include "tq_platform/keyboard.hpp"
#include "tq_platform/linux/backend.hpp"
#include "wayland/key_sender.hpp"

namespace tq_platform::wayland {

/// Binds a chord through the desktop, which then tells its presses and releases.
using ChordBinder = std::function<tq_base::Result<std::unique_ptr<ChordGrab>, GrabFailure>(
    Chord chord, std::function<void(ChordEdge)> handler)>;

/// The desktop's way to bind chords, which may come and go while the program runs. Safe from any thread.
class ChordBinders {
 public:
  virtual ~ChordBinders() = default;
  /// Null while the desktop has none. Waits a moment while that is not yet known, as at the start.
  virtual ChordBinder current() const = 0;
  /// As `Keyboard::on_binding_change`.
  virtual void on_change(std::function<void()> handler) = 0;
};

struct KeyboardPieces {
  /// The compositor's virtual keyboard, else a desktop portal's; null when there is neither.
  std::shared_ptr<KeySender> keys;
  /// Null where the desktop never has a shortcuts portal.
  std::shared_ptr<ChordBinders> chords;
};

/// Wayland lets no client hear the keyboard, so `listen` gives null, and a chord is the desktop's to bind. While
/// nothing binds it for us, a grab holds nothing: the compositor's own binding runs `Quelvo --dictation`, which reaches
/// the running program apart from this, and `kCompositorBindingCaveat` tells the user so. `focus` names the application
/// that the paste keys are for; `before_paste` is called just before they go down.
std::shared_ptr<Keyboard> make_keyboard(KeyboardPieces pieces, std::shared_ptr<Focus> focus,
                                        std::function<void()> before_paste);

inline constexpr std::string_view kCompositorBindingCaveat =
    "On this desktop the compositor binds the hotkey: have it run \"Quelvo --dictation press\" when the keys go down "
    "and \"Quelvo --dictation release\" when they come up.";

/// Where the compositor gives no virtual keyboard and the desktop no remote one.
inline constexpr std::string_view kNoKeySenderCaveat =
    "On this desktop nothing lets Quelvo send keys to other applications: the compositor offers no virtual keyboard, "
    "and the desktop no remote desktop portal.";

}  // namespace tq_platform::wayland
