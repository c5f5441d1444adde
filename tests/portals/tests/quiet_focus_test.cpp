#include <gmock/gmock.h>

#include <algorithm>
#include <format>
#include <future>

#include "portal/remote_desktop.hpp"
#include "tq_base/files.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_platform/backend.hpp"
#include "tq_platform/keyboard.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_platform {
namespace {

using testing::HasSubstr;
using testing::Not;
using tq_portal_rig::Compositor;
using tq_portal_rig::PortalDesktop;
using tq_portal_rig::QuietWindow;
using tq_portal_rig::WaylandEditor;
using tq_test::must;
using namespace std::chrono_literals;

constexpr int kRefused = -2;
constexpr const char* kKdesDialogs = "xdg-desktop-portal-kde";
/// Known by their program.
constexpr const char* kQuietWindows = "tq-quiet-window";

/// What the history records as the dictation's target.
std::string target_of(tq_os_bridge::DesktopOsBridge& bridge) {
  return must(bridge.inspect_security_context()).bundle_id;
}

/// Whether KWin shows us its list of windows, as it does an installed Quelvo whose desktop file asks for it.
class QuietFocus : public testing::TestWithParam<bool> {};

// KDE's permission dialogs claim the focus and never say that they closed, and some windows never say that they got
// it: the dialogs' claim stood, so that the words went by paste without their space, and a password field got them.
TEST_P(QuietFocus, OnKdeTheWindowsBehindTheAnsweredDialogsGetTheWordsAndAPasswordFieldNone) {
  const PortalDesktop desktop(Compositor::Kde);
  if (GetParam()) desktop.let_see_kwins_windows();
  tq_desktop_rig::with_linux_backend(
      [&] {
        const auto bridge = tq_os_bridge::create_default_bridge();
        // The shortcut's question and the remote keyboard's, as at a first start, answered as a user does.
        auto grabbed = std::async(std::launch::async, [] {
          return installed_backend()->keyboard->grab_chord({.key_code = 2, .modifiers = flag::kControl | flag::kOption},
                                                           [](ChordEdge) {});
        });
        const auto answer = [&] {
          for (int tries = 0; tries < 30; ++tries) {
            if (desktop.try_activate(kKdesDialogs, "Approve", "", 2s) ||
                desktop.try_activate(kKdesDialogs, "OK", "", 2s))
              return true;
          }
          return false;
        };
        for (int answered = 0; answered < 2; ++answered) {
          // As "application|title*" once it is the active window.
          std::string asking;
          ASSERT_TRUE(tq_test::eventually([&] {
            for (const auto& window : desktop.windows())
              if (window.starts_with(std::string(kKdesDialogs) + "|") && window.ends_with('*')) asking = window;
            return !asking.empty();
          }));
          EXPECT_THAT(target_of(*bridge), Not(HasSubstr("portal"))) << "while " << asking << " asks";
          ASSERT_TRUE(answer());
          asking.pop_back();
          ASSERT_TRUE(tq_test::eventually([&] {
            const auto windows = desktop.windows();
            return !std::ranges::contains(windows, asking) && !std::ranges::contains(windows, asking + "*");
          }));
        }
        ASSERT_TRUE(grabbed.get().has_value());
        ASSERT_TRUE(tq_test::eventually([] { return !installed_backend()->keyboard->needs_desktop_binding(); }));

        QuietWindow notes(QuietWindow::Field::Editor, "Before.");
        std::string expected = "Before.";
        for (int dictation = 1; dictation <= 3; ++dictation) {
          EXPECT_EQ(target_of(*bridge), kQuietWindows);
          // The space before the words comes from the text before the caret.
          EXPECT_EQ(bridge->read_text_before_caret(250).value_or(std::nullopt), expected);
          const std::string words = std::format(" Word {}.", dictation);
          EXPECT_EQ(bridge->paste_text(words).value_or(tq_types::Insertion::Unconfirmed),
                    tq_types::Insertion::Confirmed);
          expected += words;
          EXPECT_EQ(notes.text(), expected);
        }

        QuietWindow login(QuietWindow::Field::Password);
        const auto context = must(bridge->inspect_security_context());
        EXPECT_EQ(context.bundle_id, kQuietWindows);
        EXPECT_TRUE(tq_types::evaluate_context_guard(context, {}).is_hard_blocked());
        EXPECT_EQ(tq_mac_inject_text("Ten of clubs.", true), kRefused);
        EXPECT_EQ(login.text(), "");
        EXPECT_EQ(notes.text(), expected);
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

INSTANTIATE_TEST_SUITE_P(KwinsWindows, QuietFocus, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& shown) { return shown.param ? "Seen" : "Unseen"; });

// After another window had come and gone, an application that said it was left and never that it was made active again,
// as KDE's editor once did, was taken for left, so that nothing had the focus: the words went by paste without their
// space, and the history had no target.
TEST(MissedActivation, OnKdeAWindowThatNeverSaysItCameBackIsTheTargetAndItsTextBeforeTheCaretIsRead) {
  const PortalDesktop desktop(Compositor::Kde);
  const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  tq_desktop_rig::with_linux_backend(
      [&] {
        const auto bridge = tq_os_bridge::create_default_bridge();
        ASSERT_TRUE(tq_test::eventually([] { return !installed_backend()->keyboard->needs_desktop_binding(); }));
        QuietWindow notes(QuietWindow::Field::Editor, "Before.", QuietWindow::Telling::OnlyLeaving);
        std::string expected = "Before.";
        for (int dictation = 1; dictation <= 3; ++dictation) {
          {
            // KWin gives the focus back to the notes as this window ends.
            const WaylandEditor passing;
            ASSERT_TRUE(tq_test::eventually([&] { return !notes.has_focus(); }));
          }
          ASSERT_TRUE(tq_test::eventually([&] { return notes.has_focus(); }));
          EXPECT_EQ(target_of(*bridge), kQuietWindows) << "dictation " << dictation;
          EXPECT_EQ(bridge->read_text_before_caret(250).value_or(std::nullopt), expected);
          const std::string words = std::format(" Word {}.", dictation);
          EXPECT_EQ(bridge->paste_text(words).value_or(tq_types::Insertion::Unconfirmed),
                    tq_types::Insertion::Confirmed);
          expected += words;
          EXPECT_TRUE(tq_test::eventually([&] { return notes.text() == expected; })) << notes.text();
        }
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

}  // namespace
}  // namespace tq_platform
