#pragma once

#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/desktop.hpp"
#include "tq_e2e/driven_app.hpp"
#include "tq_e2e/tray_host.hpp"
#include "tq_test/loopback_server.hpp"

namespace tq_e2e {

/// A desktop with a tray and a home folder of its own, and what a user does on it.
struct UserDesktop : tq_desktop_rig::Desktop {
  /// Gives the moment that the keys were sent.
  std::chrono::steady_clock::time_point press_hotkey() const { return screen.press({"Control_L", "Shift_L", "space"}); }
  void release_hotkey() const { screen.release({"space", "Shift_L", "Control_L"}); }
  void tap_hotkey() const { screen.tap({"Control_L", "Shift_L", "space"}); }

  void await_open_microphone() const;
  /// Waits for the microphone to open first.
  void say(const tq_desktop_rig::Sound& words) const;
  /// Holds the hotkey for as long as the words take.
  void dictate(const tq_desktop_rig::Sound& words) const;

  const tq_test::TempDir home;
  const tq_test::ScopedVariable home_variable{"HOME", home.path().string()};
  TrayHost tray;
};

/// The same on a Wayland compositor, which binds the hotkey itself, as a user would: to `Quelvo --dictation press`, and
/// to `release` on its release. Its tests run as another user than root, as `tests/desktop/as-user` does.
struct WaylandUserDesktop {
  /// Gives the moment that the last key was sent.
  std::chrono::steady_clock::time_point press_hotkey() { return compositor.press({"Control_L", "Shift_L", "space"}); }
  void release_hotkey() { compositor.release({"space", "Shift_L", "Control_L"}); }
  void tap_hotkey() { compositor.tap({"Control_L", "Shift_L", "space"}); }
  /// Bound to `Quelvo --dictation toggle`.
  void tap_toggle_key() { compositor.tap({"Control_L", "Shift_L", "t"}); }

  void say(const tq_desktop_rig::Sound& words) const;
  void dictate(const tq_desktop_rig::Sound& words);

  const tq_test::TempDir home;
  const tq_test::ScopedVariable home_variable{"HOME", home.path().string()};
  // The bus and the sound server before the compositor, whose bound commands inherit its environment.
  tq_desktop_rig::SessionBus bus;
  tq_desktop_rig::SoundServer sound;
  tq_desktop_rig::Compositor compositor{hotkey_bindings()};
  TrayHost tray;

 private:
  static std::vector<std::string> hotkey_bindings();
};

/// Waits for a program to record from the microphone.
void await_open_microphone(const tq_desktop_rig::SoundServer& sound);

/// Connects an OpenAI-style service, and selects it for a slot such as "fast_llm".
void select_service(DrivenApp& app, std::string_view slot, const tq_test::LoopbackServer& server,
                    std::string_view model);

}  // namespace tq_e2e
