#include "tq_desktop_rig/backend.hpp"

#include <gmock/gmock.h>

#include "portal/remote_desktop.hpp"
#include "tq_base/files.hpp"
#include "tq_base/guarded.hpp"
#include "tq_native/tq_mac.h"
#include "tq_platform/backend.hpp"
#include "tq_platform/keyboard.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_platform {
namespace {

using testing::HasSubstr;
using tq_portal_rig::Compositor;
using tq_portal_rig::PortalDesktop;
using tq_test::eventually;
using tq_test::must;

constexpr int kPasted = 1;
constexpr const char* kUnicode = "Grüße, 世界 🙂 and more than sixteen characters";

// GNOME's and KDE's compositors give applications neither a virtual keyboard nor the clipboard without the focus, so
// the whole hotkey and paste path goes through the desktop's portals.
class WaylandBackEnd : public testing::TestWithParam<Compositor> {};

TEST_P(WaylandBackEnd, BindsTheHotkeyAndPastesThroughTheDesktopsPortalsAskingNobody) {
  const std::string control_alt_d = GetParam() == Compositor::Gnome ? "<Control><Alt>d" : "Ctrl+Alt+D";
  PortalDesktop desktop(GetParam(), {.shortcuts = {{"dictation", control_alt_d}}});
  const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  tq_portal_rig::WaylandEditor editor("Before. ", /*accessible=*/false);

  tq_desktop_rig::with_linux_backend(
      [&] {
        const auto& platform = *installed_backend();
        tq_base::Guarded<std::vector<ChordEdge>> edges;
        const auto grab =
            must(platform.keyboard->grab_chord({.key_code = 2, .modifiers = flag::kControl | flag::kOption},
                                               [&](ChordEdge edge) { edges.lock()->push_back(edge); }));
        EXPECT_THAT(grab->assigned_trigger(), HasSubstr(control_alt_d));
        EXPECT_FALSE(platform.keyboard->needs_desktop_binding());
        constexpr unsigned kControl = 29, kAlt = 56, kD = 32;
        desktop.press({kControl, kAlt, kD});
        desktop.release({kD, kAlt, kControl});
        EXPECT_TRUE(eventually([&] { return edges.lock()->size() == 2; }));
        EXPECT_EQ(edges.copy(), (std::vector{ChordEdge::Pressed, ChordEdge::Released}));

        EXPECT_EQ(tq_mac_inject_text(kUnicode, true), kPasted);
        EXPECT_EQ(editor.await_text_containing(kUnicode), std::string("Before. ") + kUnicode);
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandBackEnd, testing::Values(Compositor::Gnome, Compositor::Kde),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tq_platform
