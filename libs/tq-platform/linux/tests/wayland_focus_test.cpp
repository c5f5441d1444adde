#include <gtest/gtest.h>

#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/desktop.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"
#include "wayland/focus.hpp"

namespace tq_platform::wayland {
namespace {

using tq_desktop_rig::TargetApp;

// Without a compositor that tells of windows, as on GNOME and KDE, all comes from the accessibility bus. That needs no
// Wayland, so an X server serves.
TEST(WaylandFocusWithoutToplevels, NamesTheApplicationAndItsWindowByTheAccessibleThatHasTheFocus) {
  const tq_desktop_rig::Screen screen;
  const tq_desktop_rig::SessionBus bus;
  TargetApp page({.window_class = "firefox", .title = "Chase Online Banking"});
  // Else the X server would name the window, as Xwayland does one that has no accessible.
  const tq_test::ScopedVariable no_xwayland("DISPLAY", std::nullopt);
  const auto focus = make_focus(tq_desktop_rig::patient_limits(), nullptr);
  const auto frontmost = [&] { return focus->frontmost_application().value_or(Application{}); };
  ASSERT_TRUE(tq_test::eventually([&] { return frontmost().process_id == page.pid(); }));

  EXPECT_EQ(frontmost().bundle_id, "tq-desktop-target");
  const auto window = focus->focused_window(frontmost());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text(Attribute::Title), "Chase Online Banking");
  const auto element = focus->focused_element(frontmost());
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(Attribute::Role), "AXTextArea");
}

}  // namespace
}  // namespace tq_platform::wayland
