#include <gmock/gmock.h>

#include "portal/remote_desktop.hpp"
#include "tq_base/files.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_platform/backend.hpp"
#include "tq_platform/focus.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_platform {
namespace {

using tq_portal_rig::Compositor;
using tq_portal_rig::PortalDesktop;
using tq_portal_rig::WaylandEditor;
using tq_test::eventually;
using tq_test::must;

constexpr int kPasted = 1, kRefused = -2;

/// Where the desktop file lets Quelvo see KWin's windows, KWin names the active one, native ones among them.
class KwinWindows : public testing::Test {
 protected:
  KwinWindows() : desktop(Compositor::Kde) {
    desktop.let_see_kwins_windows();
    const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
    std::filesystem::create_directories(token_file.parent_path());
    must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  }

  void on_desktop(const std::function<void()>& body) {
    tq_desktop_rig::with_linux_backend(body, tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
  }

  static std::optional<std::string> frontmost_name() {
    const auto application = installed_backend()->focus->frontmost_application();
    return application ? application->name : std::nullopt;
  }

  PortalDesktop desktop;
};

TEST_F(KwinWindows, ANativePasswordManagerWithoutAccessibilityGetsNoPasteAndTheNextWindowDoes) {
  on_desktop([&] {
    const auto bridge = tq_os_bridge::create_default_bridge();
    {
      WaylandEditor manager("hunter2", /*accessible=*/false, "KeePassXC");
      ASSERT_TRUE(eventually([&] { return frontmost_name() == "KeePassXC"; }));
      EXPECT_TRUE(tq_types::evaluate_context_guard(must(bridge->inspect_security_context()), {}).is_hard_blocked());
      EXPECT_EQ(tq_mac_inject_text("words", true), kRefused);
      EXPECT_EQ(manager.text(), "hunter2");
    }
    WaylandEditor editor("Before. ", /*accessible=*/false);
    ASSERT_TRUE(eventually([&] { return frontmost_name() == "Editor"; }));
    EXPECT_EQ(tq_mac_inject_text("pasted", true), kPasted);
    EXPECT_EQ(editor.await_text_containing("pasted"), "Before. pasted");
  });
}

// KWin names KDE's own terminals by their desktop files, and a terminal takes Control V for the program inside it.
TEST_F(KwinWindows, AWaylandTerminalGetsThePasteKeysOfATerminal) {
  on_desktop([&] {
    for (const std::string app_id : {"org.kde.konsole", "org.kde.yakuake", "com.gexperts.Tilix"}) {
      SCOPED_TRACE(app_id);
      WaylandEditor terminal("", /*accessible=*/false, app_id);
      ASSERT_TRUE(eventually([&] { return frontmost_name() == app_id; }));
      EXPECT_EQ(tq_mac_inject_text("words", true), kPasted);
      EXPECT_TRUE(eventually([&] { return terminal.chords().contains("Control+Shift+v"); })) << terminal.chords();
      EXPECT_THAT(terminal.chords(), testing::Not(testing::HasSubstr("Control+v")));
    }
  });
}

TEST_F(KwinWindows, TheTitleOfANativeWindowWithoutAccessibilityServesTheBankingRule) {
  on_desktop([&] {
    const WaylandEditor page("", /*accessible=*/false, "firefox", "Chase Online Banking");
    ASSERT_TRUE(eventually([&] { return frontmost_name() == "firefox"; }));
    const auto context = must(tq_os_bridge::create_default_bridge()->inspect_security_context());
    EXPECT_EQ(context.window_title, "Chase Online Banking");
    EXPECT_EQ(context.bundle_id, "org.mozilla.firefox");
    EXPECT_TRUE(tq_types::evaluate_context_guard(context, {}).is_hard_blocked());
  });
}

}  // namespace
}  // namespace tq_platform
