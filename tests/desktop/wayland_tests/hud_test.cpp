#include <gtest/gtest.h>

#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/session_bus.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_platform/focus.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

using tq_test::eventually;
using tq_test::must;
using tq_types::DictationMode;

TEST(WaylandHud, IsALayerSurfaceThatNeverTakesTheFocus) {
  const SessionBus bus;
  const Compositor compositor;
  TargetApp editor({.text = "Before. "});
  with_linux_backend([&] {
    // What had the focus before we started listening is found on a thread of its own.
    const auto frontmost = [] { return tq_platform::installed_backend()->focus->frontmost_application(); };
    ASSERT_TRUE(eventually([&] { return frontmost() && frontmost()->process_id == editor.pid(); }));
    const auto bridge = tq_os_bridge::create_default_bridge();
    must(bridge->push_hud_state({true, DictationMode::Dictate, true, false, {0.2f, 0.5f}, "Listening…", "Whisper"}));
    EXPECT_TRUE(eventually([&] { return compositor.log().contains("quelvo-hud"); }));
    EXPECT_EQ(compositor.focused_window().value_or(FocusedWindow{}).pid, editor.pid());
    EXPECT_TRUE(editor.has_focus());

    EXPECT_EQ(tq_mac_inject_text("After.", true), 0);
    EXPECT_EQ(editor.await_text("Before. After."), "Before. After.");
    must(bridge->push_hud_state({}));
  });
}

}  // namespace
}  // namespace tq_desktop_rig
