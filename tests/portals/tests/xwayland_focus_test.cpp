#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "portal/remote_desktop.hpp"
#include "tq_base/files.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/programs.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_platform/backend.hpp"
#include "tq_platform/focus.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_platform {
namespace {

using tq_desktop_rig::TargetApp;
using tq_desktop_rig::TargetOptions;
using tq_portal_rig::Compositor;
using tq_portal_rig::PortalDesktop;
using tq_test::eventually;
using tq_test::must;

constexpr int kPasted = 1, kRefused = -2;

std::optional<std::string> frontmost_name() {
  const auto application = installed_backend()->focus->frontmost_application();
  return application ? application->name : std::nullopt;
}

std::int32_t frontmost_process() {
  return installed_backend()->focus->frontmost_application().value_or(Application{}).process_id;
}

// These compositors name no window to other clients, so an X11 window without accessibility is known only by what
// Xwayland's window manager tells.
class XwaylandFocus : public testing::TestWithParam<Compositor> {
 protected:
  /// On a desktop of its own: the window manager gives the focus to no later X11 window that the user did not ask for.
  void on_desktop(const std::function<void()>& body) {
    struct stat sockets{};
    if (GetParam() == Compositor::Kde && ::stat("/tmp/.X11-unix", &sockets) == 0 && sockets.st_uid != 0 &&
        sockets.st_uid != ::getuid())
      GTEST_SKIP() << "KWin starts Xwayland only where /tmp/.X11-unix belongs to root or to the user, and here it "
                      "belongs to neither: a user who is not root sees the host's root as nobody in the build root";
    const PortalDesktop desktop(GetParam(), {}, /*late_portals=*/false, /*xwayland=*/true);
    const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
    std::filesystem::create_directories(token_file.parent_path());
    must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
    tq_desktop_rig::with_linux_backend(body, tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
  }
};

TEST_P(XwaylandFocus, AnX11PasswordManagerWithoutAccessibilityGetsNoPaste) {
  on_desktop([&] {
    TargetApp manager({.text = "hunter2", .window_class = "KeePassXC", .accessible = false, .on_xwayland = true});
    ASSERT_TRUE(eventually([&] { return frontmost_name() == "KeePassXC"; }));
    EXPECT_TRUE(
        tq_types::evaluate_context_guard(must(tq_os_bridge::create_default_bridge()->inspect_security_context()), {})
            .is_hard_blocked());
    EXPECT_EQ(tq_mac_inject_text("words", true), kRefused);
    EXPECT_EQ(manager.text(), "hunter2");
  });
}

TEST_P(XwaylandFocus, TheTitleOfAnX11WindowWithoutAccessibilityServesTheBankingRule) {
  on_desktop([&] {
    const TargetOptions options{
        .window_class = "firefox", .title = "Chase Online Banking", .accessible = false, .on_xwayland = true};
    const TargetApp page(options);
    ASSERT_TRUE(eventually([&] { return frontmost_name() == "firefox"; }));
    const auto context = must(tq_os_bridge::create_default_bridge()->inspect_security_context());
    EXPECT_EQ(context.bundle_id, "org.mozilla.firefox");
    EXPECT_EQ(context.window_title, "Chase Online Banking");
    EXPECT_TRUE(tq_types::evaluate_context_guard(context, {}).is_hard_blocked());
  });
}

TEST_P(XwaylandFocus, AnX11EditorWithoutAccessibilityGetsThePaste) {
  on_desktop([&] {
    TargetApp editor({.text = "Before. ", .accessible = false, .on_xwayland = true});
    ASSERT_TRUE(eventually([&] { return frontmost_name() == "Editor"; }));
    EXPECT_EQ(tq_mac_inject_text("pasted", true), kPasted);
    EXPECT_EQ(editor.await_text("Before. pasted"), "Before. pasted");
  });
}

TEST_P(XwaylandFocus, ANativeWindowFocusedAfterAnX11PasswordManagerIsNotTakenForIt) {
  on_desktop([&] {
    const TargetApp manager({.text = "hunter2", .window_class = "KeePassXC", .accessible = false, .on_xwayland = true});
    ASSERT_TRUE(eventually([&] { return frontmost_name() == "KeePassXC"; }));
    const std::string window = tq_desktop_rig::run("xdotool", {"getactivewindow"});
    tq_portal_rig::WaylandEditor editor("Before. ", /*accessible=*/false);
    EXPECT_TRUE(eventually([&] { return frontmost_name() != "KeePassXC"; }));
    // As a window manager would that left the X11 window named active.
    tq_desktop_rig::run("xprop", {"-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW",
                                  window.substr(0, window.find('\n'))});
    EXPECT_NE(frontmost_name(), "KeePassXC");
    EXPECT_EQ(tq_mac_inject_text("pasted", true), kPasted);
    EXPECT_EQ(editor.await_text_containing("pasted"), "Before. pasted");
  });
}

// An accessible application that ends while it has the focus withdraws nothing, and the desktop then gives the focus
// back to an X11 prompt that only Xwayland's window manager can name.
TEST_P(XwaylandFocus, AnX11PromptWithoutAccessibilityIsNotHiddenByTheFocusOfAnApplicationThatEnded) {
  on_desktop([&] {
    TargetApp prompt({.window_class = "x11-ssh-askpass", .accessible = false, .on_xwayland = true});
    ASSERT_TRUE(eventually([&] { return frontmost_name() == "x11-ssh-askpass"; }));
    {
      const tq_portal_rig::WaylandEditor editor("Before. ");
      ASSERT_TRUE(eventually([&] { return frontmost_process() == editor.pid(); }));
      editor.crash();
    }
    ASSERT_TRUE(eventually([&] { return frontmost_name() == "x11-ssh-askpass"; }));
    EXPECT_EQ(tq_mac_inject_text("words", true), kRefused);
    EXPECT_EQ(prompt.text(), "");
  });
}

INSTANTIATE_TEST_SUITE_P(Desktops, XwaylandFocus, testing::Values(Compositor::Gnome, Compositor::Kde),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tq_platform
