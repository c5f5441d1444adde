#pragma once

#include <chrono>

#include "tq_desktop_rig/picture.hpp"
#include "tq_desktop_rig/programs.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_desktop_rig {

struct FocusedWindow {
  /// An X11 window's class.
  std::string app_id;
  std::string title;
  int pid = 0;
};

/// A headless wlroots compositor of its own, with Xwayland, which this process and its children use while it lives.
/// It refuses to run as root, so such a test runs as another user (CTest starts it through `as-user`). Make the bus and
/// the sound server first: the commands that its bindings run inherit its environment.
class Compositor {
 public:
  static constexpr int width = 1280, height = 800;

  /// `bindings` are lines of its configuration, such as "bindsym Control+space exec …".
  explicit Compositor(const std::vector<std::string>& bindings = {});
  ~Compositor();

  /// Keys by their XKB names, through one keyboard that stays for the whole test. Gives the moment that the last one
  /// was sent.
  std::chrono::steady_clock::time_point press(const std::vector<std::string>& keys);
  void release(const std::vector<std::string>& keys);
  /// Presses all the keys, then lets them go, the last one first.
  void tap(const std::vector<std::string>& keys);
  /// With the left button, through a pointer that stays for the whole test.
  void click(int x, int y);
  /// The layouts of every keyboard, as "us,ru", with the one at `active` (from 0) in use, as the user changes them in
  /// the configuration.
  void use_layout(const std::string& layouts, int active = 0);

  /// What the output shows, without the pointer. Kept as NAME.ppm in the folder that `QUELVO_SCREENSHOTS` names, if
  /// that is set.
  Picture picture(const std::string& name) const;

  std::optional<FocusedWindow> focused_window() const;
  /// What it has logged, in detail.
  std::string log() const;

  /// Another application copies, and keeps its offer up.
  void copy(std::string_view bytes, const std::string& type = "text/plain;charset=utf-8");
  /// Nothing when the clipboard does not hold that type.
  std::optional<std::string> clipboard(const std::string& type = "text/plain;charset=utf-8") const;

 private:
  void send_key(const std::string& verb, const std::string& key);

  tq_test::TempDir folder_;
  tq_test::ScopedVariable runtime_folder_;
  Process compositor_;
  std::vector<std::string> sockets_;
  tq_test::ScopedVariable wayland_display_, x_display_, ipc_socket_, session_type_;
  Process keyboard_, clipboard_owner_;
};

/// Stands between the compositor and the clients that start after it, and hides one of the compositor's globals from
/// them, as a compositor without that protocol would. With `ends_connection`, it shows the global instead and ends the
/// connection of a client that binds it, as a compositor that refuses that client the protocol does. An empty
/// `interface` hides nothing.
class HiddenGlobal {
 public:
  explicit HiddenGlobal(const std::string& interface, bool ends_connection = false);

  /// The globals that a process's clients have bound so far, in order.
  std::vector<std::string> bound_by(int process);
  /// Ends the connection of each client that has bound `interface`, as a protocol error there does. Gives how many.
  int end_connections_that_bound(const std::string& interface);
  /// The compositor's own socket, for the clients that should see all: the compositor knows a client that comes
  /// through the filter by the filter's process.
  const std::string& compositor_display() const { return compositor_display_; }

 private:
  tq_test::TempDir folder_;
  std::string compositor_display_;
  Process filter_;
  tq_test::ScopedVariable wayland_display_;
  std::string printed_;
};

/// The focused window where a compositor of this rig runs, else nothing.
std::optional<FocusedWindow> focused_wayland_window();
/// The window of that process, focused or not.
std::optional<FocusedWindow> wayland_window_of(int pid);

}  // namespace tq_desktop_rig
