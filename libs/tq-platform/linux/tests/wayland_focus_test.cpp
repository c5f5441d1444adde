#include <gtest/gtest.h>
#include <unistd.h>

#include "atspi/bus.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/desktop.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"
#include "wayland/focus.hpp"

namespace tq_platform::wayland {
namespace {

using tq_desktop_rig::TargetApp;
using tq_test::eventually;

/// As an accessible of the connection's would: that it gained the focus, or that its window was left.
void claim_focus(GDBusConnection* connection) {
  g_dbus_connection_emit_signal(
      connection, nullptr, "/org/a11y/atspi/accessible/7", "org.a11y.atspi.Event.Object", "StateChanged",
      g_variant_new("(siiva{sv})", "focused", 1, 0, g_variant_new_int32(0), nullptr), nullptr);
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

void leave_window(GDBusConnection* connection) {
  g_dbus_connection_emit_signal(connection, nullptr, "/org/a11y/atspi/accessible/1", "org.a11y.atspi.Event.Window",
                                "Deactivate", g_variant_new("(siiva{sv})", "", 0, 0, g_variant_new_int32(0), nullptr),
                                nullptr);
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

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

// An application that ends while it has the focus withdraws nothing, and the X11 window without accessibility that has
// the focus then is known only by Xwayland's window manager, for which the X server stands here.
TEST(WaylandFocusWithoutToplevels, TheClaimOfAnApplicationThatEndedDoesNotHideTheX11WindowThatHasTheFocusNow) {
  const tq_desktop_rig::Screen screen;
  const tq_desktop_rig::SessionBus bus;
  const TargetApp prompt({.window_class = "x11-ssh-askpass", .accessible = false});
  const auto focus = make_focus(tq_desktop_rig::patient_limits(), nullptr);
  const auto frontmost = [&] { return focus->frontmost_application().value_or(Application{}); };
  {
    const TargetApp editor;
    ASSERT_TRUE(eventually([&] { return frontmost().process_id == editor.pid(); }));
    editor.crash();
  }
  ASSERT_TRUE(eventually([&] { return frontmost().process_id == prompt.pid(); }));
  EXPECT_EQ(frontmost().bundle_id, "org.openssh.ssh-askpass");
}

// Our web view's page claims the focus from a connection of its own, and may claim it again long after the user left
// our window, as on KDE once the Hub's pages had been clicked through. Whatever is believed, a password field that has
// the focus is found.
TEST(WaylandFocusWithoutToplevels, OurOwnWindowsAreNeverTakenForAnotherApplicationsNorAreStaleClaimsOfTheirsBelieved) {
  const tq_desktop_rig::Screen screen;
  const tq_desktop_rig::SessionBus bus;
  const TargetApp editor({.field = tq_desktop_rig::Field::Password});
  const tq_test::ScopedVariable no_xwayland("DISPLAY", std::nullopt);
  const auto focus = make_focus(tq_desktop_rig::patient_limits(), nullptr);
  const auto frontmost = [&] { return focus->frontmost_application().value_or(Application{}); };
  ASSERT_TRUE(eventually([&] { return frontmost().process_id == editor.pid(); }));

  const auto our_window = atspi::connect(std::chrono::seconds(5)), our_page = atspi::connect(std::chrono::seconds(5));
  ASSERT_TRUE(our_window && our_page);
  claim_focus(our_page.get());
  ASSERT_TRUE(eventually([&] { return frontmost().process_id == getpid(); }));
  EXPECT_EQ(frontmost().bundle_id, "tq-platform-linux-tests");
  const auto element = focus->focused_element(frontmost());
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(Attribute::Subrole), "AXSecureTextField");

  leave_window(our_window.get());
  claim_focus(our_page.get());
  EXPECT_TRUE(eventually([&] { return frontmost().process_id == editor.pid(); }));
}

}  // namespace
}  // namespace tq_platform::wayland
