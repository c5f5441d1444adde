#include <gmock/gmock.h>

#include "portal/remote_desktop.hpp"
#include "tq_base/files.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_platform {
namespace {

using tq_portal_rig::Approvals;
using tq_portal_rig::Compositor;
using tq_portal_rig::PortalDesktop;
using tq_portal_rig::WaylandEditor;
using tq_test::must;

/// KWin finds the remote keyboard's keys in the user's layouts, where Control and the V key's position give no paste
/// unless one of them has Latin letters.
class KdeLayout : public testing::Test {
 protected:
  explicit KdeLayout(const std::string& layouts) : desktop(Compositor::Kde, Approvals{.layouts = layouts}) {
    const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
    std::filesystem::create_directories(token_file.parent_path());
    must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  }

  void on_desktop(const std::function<void()>& body) {
    tq_desktop_rig::with_linux_backend(body, tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
  }

  PortalDesktop desktop;
};

class KdeWithoutLatinLetters : public KdeLayout {
 protected:
  KdeWithoutLatinLetters() : KdeLayout("ru") {}
};

class KdeWithLatinLettersBehind : public KdeLayout {
 protected:
  KdeWithLatinLettersBehind() : KdeLayout("us,ru") { desktop.switch_layout(1); }
};

TEST_F(KdeWithoutLatinLetters, NoPasteIsClaimedNothingStrayIsTypedAndTheUserIsToldWhy) {
  on_desktop([&] {
    WaylandEditor editor("Before. ", /*accessible=*/false);
    const auto bridge = tq_os_bridge::create_default_bridge();
    const auto pasted = bridge->paste_text("words");
    ASSERT_FALSE(pasted.has_value());
    EXPECT_THAT(pasted.error().message, testing::HasSubstr("the keyboard layout has no Latin letters"));
    EXPECT_TRUE(bridge->copy_to_clipboard("words"));
    EXPECT_EQ(bridge->read_clipboard_text(), "words");
    EXPECT_EQ(editor.chords(), "");
    EXPECT_EQ(editor.text(), "Before. ");
  });
}

TEST_F(KdeWithLatinLettersBehind, ThePasteLands) {
  on_desktop([&] {
    WaylandEditor editor("Before. ", /*accessible=*/false);
    EXPECT_EQ(tq_os_bridge::create_default_bridge()->paste_text("words"), tq_types::Insertion::Confirmed);
    EXPECT_EQ(editor.await_text_containing("words"), "Before. words");
  });
}

}  // namespace
}  // namespace tq_platform
