#include "tq_e2e/program.hpp"

#include <gmock/gmock.h>

#include <algorithm>

#include "portal/remote_desktop.hpp"
#include "tq_base/files.hpp"
#include "tq_base/strings.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_portal_rig {
namespace {

using testing::HasSubstr;

class Program : public testing::TestWithParam<Compositor> {};

// A first start, with the default shortcut.
TEST_P(Program, ARefusedShortcutIsAskedForOnceAndTheUserToldWhy) {
  const PortalDesktop desktop(GetParam());
  // Else the question for the remote keyboard may come first, and the shortcut's waits for its answer.
  const auto token_file = tq_platform::portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  tq_test::must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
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

/// The windows of `application` that show, and whether one of them is the active window.
struct Shown {
  int count = 0;
  bool active = false;
};

Shown windows_of(const std::vector<std::string>& windows, const std::string& application) {
  Shown shown;
  for (const auto& window : windows) {
    if (!window.starts_with(application + "|")) continue;
    ++shown.count;
    shown.active = shown.active || window.ends_with('*');
  }
  return shown;
}

// A first start, as a new user's: each question that the desktop asks for Quelvo comes above the Hub, with the
// keyboard, so that the user sees it and can answer it. GNOME's switch that allows the remote keyboard does not even
// turn in a dialog that another window covers.
TEST_P(Program, EachOfTheDesktopsQuestionsComesAboveTheHub) {
  const PortalDesktop desktop(GetParam());
  const tq_e2e::Program quelvo;
  const bool gnome = GetParam() == Compositor::Gnome;
  const std::string shortcut_dialog =
      gnome ? "gnome-control-center-global-shortcuts-provider" : "xdg-desktop-portal-kde";
  const std::string remote_dialog = gnome ? "xdg-desktop-portal-gnome" : "xdg-desktop-portal-kde";
  const auto listed = [&] { return tq_base::join(desktop.windows(), ", "); };
  for (int answered = 0; answered < 2; ++answered) {
    // As "application|title": the two dialogs of KDE's are of one application.
    std::string asking;
    ASSERT_TRUE(tq_test::eventually([&] {
      for (auto window : desktop.windows()) {
        if (window.ends_with('*')) window.pop_back();
        if (window.starts_with(shortcut_dialog + "|") || window.starts_with(remote_dialog + "|")) asking = window;
      }
      return !asking.empty();
    })) << listed();
    EXPECT_TRUE(tq_test::eventually([&] {
      const auto windows = desktop.windows();
      return std::ranges::contains(windows, asking + "*") && windows_of(windows, "Quelvo").count > 0;
    })) << "asking: "
        << asking << "; shown: " << listed();

    const std::string application = asking.substr(0, asking.find('|'));
    if (gnome && application == remote_dialog) {
      desktop.activate(application, "Allow Remote Interaction", "switch");
      desktop.activate(application, "Share");
    } else if (gnome || !desktop.try_activate(application, "Approve", "", std::chrono::seconds(3))) {
      desktop.activate(application, gnome ? "Add" : "OK");
    }
    ASSERT_TRUE(tq_test::eventually([&] {
      const auto windows = desktop.windows();
      return !std::ranges::contains(windows, asking) && !std::ranges::contains(windows, asking + "*");
    })) << listed();
  }
  EXPECT_THAT(quelvo.errors(), testing::Not(HasSubstr("no dictation hotkey")));
  EXPECT_THAT(quelvo.errors(), testing::Not(HasSubstr("no remote keyboard")));
}

INSTANTIATE_TEST_SUITE_P(Desktops, Program, testing::Values(Compositor::Gnome, Compositor::Kde),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tq_portal_rig
