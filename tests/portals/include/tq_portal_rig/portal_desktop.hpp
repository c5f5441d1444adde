#pragma once

#include <gio/gio.h>

#include <deque>
#include <map>
#include <ostream>
#include <set>

#include "tq_desktop_rig/programs.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_types/identity.hpp"

namespace tq_portal_rig {

enum class Compositor { Gnome, Kde };
/// Its name in a test's, with `testing::PrintToStringParamName()`.
inline void PrintTo(Compositor compositor, std::ostream* out) {
  *out << (compositor == Compositor::Gnome ? "Gnome" : "Kde");
}

/// What the user has allowed the application before the desktop starts, so that no dialog asks.
struct Approvals {
  /// The shortcut id and the keys that the desktop then gives it, in the desktop's own notation:
  /// "<Control><Alt>d" on GNOME, "Ctrl+Alt+D" on KDE.
  std::map<std::string, std::string> shortcuts;
  /// The keyboard's layouts, as "us,ru", which KWin reads at its start; empty leaves its own. KDE only.
  std::string layouts;
};

/// A window as KWin sees it, layer surfaces among them.
struct KwinWindow {
  int pid = 0;
  /// KWin's stacking layer: 2 for ordinary windows, 9 for the overlay layer of the layer shell.
  int layer = 0;
  bool wants_input = false;
  bool is_active = false;
  int height = 0;
};

/// A headless GNOME Shell or KWin with the real portals, a system bus, a session bus and a home folder, private to one
/// test, which it sets up as a Wayland session in this process's environment. The test must run in a pid namespace of
/// its own, as the launcher of these tests arranges: the portals know a caller by its process id, and the services that
/// the bus starts end with the namespace.
class PortalDesktop {
 public:
  static constexpr const char* kAppId = tq_types::kDesktopEntryId.data();

  /// With `late_portals`, as on a slow login, the bus can't start the portals until `start_portals`. With `xwayland`
  /// the compositor runs Xwayland for X11 applications, and DISPLAY names it.
  PortalDesktop(Compositor compositor, const Approvals& approvals = {}, bool late_portals = false,
                bool xwayland = false);
  ~PortalDesktop();

  /// Lets the bus start the portals, and has it start them.
  void start_portals();
  /// Ends the portals' process, as a restart does, and returns once it has left the bus. Anyone may then have the bus
  /// start it again.
  void stop_portals() const;
  /// Ends the desktop's own back end of the portals, as a crash of it does, and returns once it has left the bus. The
  /// portals have the bus start it again when they next need it.
  void stop_back_end();

  Compositor compositor() const { return compositor_; }
  const tq_test::TempDir& home() const { return home_; }

  /// Lets this program see KWin's list of windows, as the desktop file of an installed application may. KDE only.
  void let_see_kwins_windows() const;

  /// A token that the desktop takes for a keyboard and clipboard session of the application, with no dialog. Sessions
  /// that start at the same time need tokens of different names: the desktop replaces a token that it was given.
  std::string allow_remote_desktop(std::string_view name = "") const;

  /// Keys from a keyboard of the desktop's, by their kernel numbers (29 is the left Control). On KDE it is a remote
  /// session of the rig's own, which the desktop's shortcuts hear as they would a real keyboard.
  void press(const std::vector<unsigned>& keys) const;
  void release(const std::vector<unsigned>& keys) const;
  /// Does what a user would to the control named `control` in a window of `application`, as soon as it can be done.
  /// A row of a dialog may bear its switch's name: `role` tells them apart.
  void activate(const std::string& application, const std::string& control, const std::string& role = "") const;
  /// The same, false where there is no such control within `patience`.
  bool try_activate(const std::string& application, const std::string& control, const std::string& role = "",
                    std::chrono::seconds patience = std::chrono::minutes(1)) const;

  /// Makes the layout at `index` (from 0) of those that the user chose the one in use. KDE only.
  void switch_layout(int index) const;

  /// The windows that accessibility shows, each as "application|title", and "*" after the active one.
  std::vector<std::string> windows() const;

  /// Whom the desktop's back end of the portals holds sessions for: the element of the sessions' paths that names a
  /// caller's connection. Those of the rig's own keyboard are left out, or with `rigs_own` the only ones.
  std::set<std::string> back_end_session_owners(bool rigs_own = false) const;

  /// The text of the field that has the focus, read through accessibility.
  std::string focused_text() const;

  /// KWin's windows, from a script of its own. KDE only.
  std::vector<KwinWindow> kwin_windows() const;

  /// What the compositor and the portals wrote, for a failed test.
  std::string log() const;

 private:
  void await_shell() const;
  /// Names the compositor's Xwayland in DISPLAY and XAUTHORITY.
  void await_xwayland();
  void start_the_portals() const;
  void give_the_seat_a_keyboard();
  void start_the_tests_keyboard();
  void end_owner_of(const char* name) const;
  void send(const std::vector<unsigned>& keys, char direction) const;

  const Compositor compositor_;
  tq_test::TempDir home_, runtime_;
  std::deque<tq_test::ScopedVariable> variables_;
  tq_desktop_rig::Process system_bus_, session_bus_, compositor_process_;
  GDBusConnection* bus_ = nullptr;
  /// GNOME's seat has a keyboard only while a virtual one exists; this one also sends the test's keys.
  std::string keyboard_session_;
  /// KWin's keys for the test, from a program of the rig's.
  tq_desktop_rig::Process keyboard_;
  mutable int scripts_run_ = 0;
};

/// The rig's GTK editor, a native Wayland window with one text area.
class WaylandEditor {
 public:
  /// Returns once its field has the focus. Without accessibility, text reaches it only by a paste or keys.
  explicit WaylandEditor(const std::string& text = "", bool accessible = true, const std::string& app_id = "Editor",
                         const std::string& title = "Draft");
  std::string text();
  int pid() const { return process_->pid(); }
  bool has_focus() { return ask("focus") == "yes"; }
  /// Ends it at once, so that it says nothing more, of its focus either.
  void crash() const { process_->kill(); }
  /// The chords with Control that reached its field, as "Control+Shift+v", separated by spaces.
  std::string chords() { return ask("chords"); }
  /// Puts its text on the clipboard, as text and as HTML.
  void copy();
  /// Waits for the text to contain `expected`, and gives what it is then.
  std::string await_text_containing(std::string_view expected);

 private:
  std::string ask(const std::string& request);
  tq_desktop_rig::Process process_;
};

/// A native Wayland window with one field, whose accessibility answers truthfully and sends no event, of its focus
/// either, as some GTK 4 windows under KWin, or only those of being left.
class QuietWindow {
 public:
  enum class Field { Editor, Password };
  /// What it says: nothing, or only that its window was left and its field lost the focus, never that they came back.
  enum class Telling { Nothing, OnlyLeaving };

  /// Returns once its field has the focus.
  explicit QuietWindow(Field field, const std::string& text = "", Telling telling = Telling::Nothing);
  bool has_focus() { return ask("focus") == "yes"; }
  std::string text() { return ask("text"); }
  int pid() const { return process_->pid(); }

 private:
  std::string ask(const std::string& request);
  tq_desktop_rig::Process process_;
};

}  // namespace tq_portal_rig
