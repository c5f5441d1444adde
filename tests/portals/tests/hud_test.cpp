#include <gmock/gmock.h>
#include <unistd.h>

#include "portal/remote_desktop.hpp"
#include "tq_base/files.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_portal_rig {
namespace {

using tq_test::eventually;
using tq_test::must;

constexpr int kOverlayLayer = 9;

// KWin offers the layer shell, so the HUD floats above the windows and the editor keeps the keyboard.
TEST(KdeHud, IsALayerSurfaceAboveTheWindowsThatNeverTakesTheFocus) {
  PortalDesktop desktop(Compositor::Kde);
  // Else the desktop's question about the remote keyboard would take the focus.
  const auto token_file = tq_platform::portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  WaylandEditor editor("Before. ");
  const auto window_of = [&](int pid) {
    std::optional<KwinWindow> found;
    for (const KwinWindow& window : desktop.kwin_windows()) {
      if (window.pid == pid) found = window;
    }
    return found;
  };

  tq_desktop_rig::with_linux_backend(
      [&] {
        const auto bridge = tq_os_bridge::create_default_bridge();
        must(bridge->push_hud_state(
            {true, tq_types::DictationMode::Dictate, true, false, {0.2f, 0.5f}, "Listening…", "Whisper"}));
        std::optional<KwinWindow> hud;
        ASSERT_TRUE(eventually([&] { return (hud = window_of(getpid())).has_value(); })) << "the HUD was not shown";
        EXPECT_EQ(hud->layer, kOverlayLayer);
        EXPECT_FALSE(hud->wants_input);
        EXPECT_FALSE(hud->is_active);
        EXPECT_TRUE(window_of(editor.pid()).value_or(KwinWindow{}).is_active);
        EXPECT_TRUE(editor.has_focus());

        EXPECT_EQ(tq_mac_inject_text("After.", true), 0);
        EXPECT_EQ(editor.await_text_containing("After."), "Before. After.");
        must(bridge->push_hud_state({}));
        EXPECT_TRUE(eventually([&] { return !window_of(getpid()); }));

        // As at the next dictation.
        must(bridge->push_hud_state({true, tq_types::DictationMode::Dictate, true, false, {0.4f}, "", "Whisper"}));
        EXPECT_TRUE(eventually([&] { return window_of(getpid()).has_value(); })) << "the HUD was not shown again";
        EXPECT_TRUE(editor.has_focus());
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

}  // namespace
}  // namespace tq_portal_rig
