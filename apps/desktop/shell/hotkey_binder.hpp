#pragma once

#include <functional>

#include "dictation/hotkey_handler.hpp"
#include "tq_platform/keyboard.hpp"

namespace tq_desktop {

/// Takes a shortcut from the system. One at a time: binding another lets go of the last, also when it fails.
class HotkeyBinder {
 public:
  /// Runs on the main thread, so it must be quick.
  using EdgeHandler = std::function<void(HotkeyEdge)>;

  virtual ~HotkeyBinder() = default;
  /// The shortcut has been validated. The error says why the system will not give it, and whether another might do.
  virtual Result<void, tq_platform::GrabFailure> bind(const std::string& shortcut, bool prompt,
                                                      EdgeHandler on_edge) = 0;
  virtual void unbind() = 0;
  /// What the user should know even when the shortcut is bound.
  virtual std::optional<std::string> caveat() const { return std::nullopt; }
  /// The keys that the desktop says it gave the bound shortcut, in its own words; empty where it does not say.
  virtual std::string assigned_trigger() const { return {}; }
  /// Where the desktop's own settings must bind the keys to Quelvo's dictation command.
  virtual bool needs_desktop_binding() const { return false; }
  /// `handler` runs on the main thread each time the system's way to bind shortcuts has changed, so that the shortcut
  /// is bound again. As `tq_platform::Keyboard::on_binding_change`, also when the binder is destroyed.
  virtual void on_binding_change(std::function<void()> /*handler*/) {}
};

/// The native key tap for a shortcut of modifiers only, and a grab for a chord. With no platform back end installed
/// there is no keyboard, and every shortcut counts as bound.
std::unique_ptr<HotkeyBinder> make_hotkey_binder();

}  // namespace tq_desktop
