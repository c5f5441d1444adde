#pragma once

#include "tq_desktop_rig/programs.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_desktop_rig {

enum class Accessibility { Present, Absent };

/// A D-Bus session of its own, which this process and its children use while it lives. The only service that it starts
/// is the accessibility bus, which wants a `Screen` made first.
class SessionBus {
 public:
  explicit SessionBus(Accessibility accessibility = Accessibility::Present);

  /// Turns the desktop's switch for the screen reader.
  void set_screen_reader_running(bool running) const;
  std::string accessibility_bus_address() const;

 private:
  tq_test::TempDir folder_;
  tq_test::ScopedVariable settings_{"GSETTINGS_BACKEND", "keyfile"};
  Process daemon_;
  tq_test::ScopedVariable address_;
};

}  // namespace tq_desktop_rig
