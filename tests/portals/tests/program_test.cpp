#include "tq_e2e/program.hpp"

#include <gmock/gmock.h>

#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_portal_rig {
namespace {

using testing::HasSubstr;

class Program : public testing::TestWithParam<Compositor> {};

// A first start, with the default shortcut.
TEST_P(Program, ARefusedShortcutIsAskedForOnceAndTheUserToldWhy) {
  const PortalDesktop desktop(GetParam());
  const tq_e2e::Program quelvo;
  const std::string dialog =
      GetParam() == Compositor::Gnome ? "gnome-control-center-global-shortcuts-provider" : "xdg-desktop-portal-kde";
  desktop.activate(dialog, "Cancel");
  // Had the next fallback been tried, its question would stand unanswered and this would not be written.
  EXPECT_TRUE(tq_test::eventually([&] { return quelvo.errors().contains("no dictation hotkey"); }));
  const std::string errors = quelvo.errors();
  EXPECT_THAT(errors, HasSubstr("'Control+Shift+Space' is not available (the desktop did not bind it: it was refused"));
  EXPECT_THAT(errors, HasSubstr("The desktop chooses the keys, so no other shortcut is tried."));
  EXPECT_THAT(errors, testing::Not(HasSubstr("Option+Space")));
  // Nor is the same shortcut put again, as the portals' coming at the start once did.
  EXPECT_FALSE(desktop.try_activate(dialog, "Cancel", "", std::chrono::seconds(5)));
  // These desktops show no tray, and the tray's fallback once made GTK complain at every start.
  EXPECT_THAT(errors, testing::Not(HasSubstr("CRITICAL")));
}

// As on a slow login, the portals come after the program, which then binds its shortcut, and so asks for it.
TEST_P(Program, AsksForItsShortcutOnceThePortalsComeLate) {
  PortalDesktop desktop(GetParam(), {}, /*late_portals=*/true);
  const tq_e2e::Program quelvo;
  ASSERT_TRUE(tq_test::eventually([&] { return quelvo.errors().contains("waiting for them"); }));
  desktop.start_portals();
  desktop.activate(
      GetParam() == Compositor::Gnome ? "gnome-control-center-global-shortcuts-provider" : "xdg-desktop-portal-kde",
      GetParam() == Compositor::Gnome ? "Add" : "OK");
  EXPECT_THAT(quelvo.errors(), testing::Not(HasSubstr("no dictation hotkey")));
}

INSTANTIATE_TEST_SUITE_P(Desktops, Program, testing::Values(Compositor::Gnome, Compositor::Kde),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tq_portal_rig
