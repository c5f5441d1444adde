#include <gtest/gtest.h>

#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/hud_place.hpp"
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
namespace hud = hud_place;

TEST(WaylandHud, IsDrawnAboveTheEditorWhichKeepsTheFocusTheKeysAndItsText) {
  const SessionBus bus;
  Compositor compositor;
  TargetApp editor({.text = "Before. "});
  with_linux_backend([&] {
    // What had the focus before we started listening is found on a thread of its own.
    const auto frontmost = [] { return tq_platform::installed_backend()->focus->frontmost_application(); };
    ASSERT_TRUE(eventually([&] { return frontmost() && frontmost()->process_id == editor.pid(); }));
    const Picture before = compositor.picture("hud-before");
    const auto bridge = tq_os_bridge::create_default_bridge();
    const auto drawn = [&](WindowFrame part, const std::string& name) {
      return eventually([&] { return compositor.picture(name).share_changed(before, part) > 0.9; });
    };
    const auto cleared = [&](WindowFrame part, const std::string& name) {
      return eventually([&] { return compositor.picture(name).share_changed(before, part) == 0; });
    };
    const auto state = [](std::string preview) {
      return tq_types::HudState{true, DictationMode::Dictate, true, false, {0.2f, 0.5f}, std::move(preview), "Whisper"};
    };

    must(bridge->push_hud_state(state("")));
    EXPECT_TRUE(drawn(hud::inside(hud::frame(hud::height)), "hud-listening")) << "the HUD was not drawn";
    EXPECT_TRUE(compositor.log().contains("quelvo-hud"));
    EXPECT_EQ(compositor.picture("hud-listening").share_changed(before, hud::preview_rows()), 0);

    // Neither a click on the HUD nor the keys that follow go to it.
    const WindowFrame shown = hud::frame(hud::height);
    compositor.click(shown.x + shown.width / 2, shown.y + shown.height / 2);
    compositor.tap({"o"});
    compositor.tap({"k"});
    EXPECT_EQ(editor.await_text("Before. ok"), "Before. ok");
    EXPECT_EQ(compositor.focused_window().value_or(FocusedWindow{}).pid, editor.pid());
    EXPECT_TRUE(editor.has_focus());
    EXPECT_EQ(tq_mac_inject_text(" After.", true), 0);
    EXPECT_EQ(editor.await_text("Before. ok After."), "Before. ok After.");

    // A preview makes the HUD taller, and it is short again without one.
    must(bridge->push_hud_state(state("Hello")));
    EXPECT_TRUE(drawn(hud::preview_rows(), "hud-preview")) << "the HUD did not grow for the preview";
    EXPECT_TRUE(editor.has_focus());
    must(bridge->push_hud_state(state("")));
    EXPECT_TRUE(cleared(hud::preview_rows(), "hud-short")) << "the HUD did not shrink";
    EXPECT_TRUE(drawn(hud::inside(hud::frame(hud::height)), "hud-short"));

    must(bridge->push_hud_state({}));
    EXPECT_TRUE(cleared(hud::frame(hud::height_with_preview), "hud-hidden")) << "the HUD stayed";
    must(bridge->push_hud_state(state("Hello again")));
    EXPECT_TRUE(drawn(hud::inside(hud::frame(hud::height_with_preview)), "hud-again")) << "the HUD was not drawn again";
    EXPECT_TRUE(editor.has_focus());
    EXPECT_EQ(editor.text(), "Before. ok After.");
    must(bridge->push_hud_state({}));
  });
}

}  // namespace
}  // namespace tq_desktop_rig
