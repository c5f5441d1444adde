#include <gmock/gmock.h>

#include <future>

#include "tq_base/unicode.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/desktop.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_desktop_rig/terminal.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_test/check.hpp"
#include "tq_types/context_rules.hpp"

namespace tq_desktop_rig {
namespace {

using namespace std::chrono_literals;
using tq_os_bridge::create_default_bridge;
using tq_test::eventually;
using tq_test::must;

constexpr const char* kUnicode = "Grüße, 世界 🙂 and more than sixteen characters";
constexpr int kInsertedOrTyped = 0, kPasted = 1, kUnconfirmed = 2, kRefused = -2, kFailed = -3;

class TextTest : public testing::Test {
 protected:
  void on_desktop(const std::function<void()>& body) { with_linux_backend(body, patient_limits()); }

  Screen screen;
  SessionBus bus;
};

TEST_F(TextTest, TheTextAroundTheCaretAndTheSelectionAreReadAndReplacedThroughAccessibility) {
  TargetApp editor({.text = "🙂 one two three", .window_class = "Code"});
  screen.copy("mine");
  on_desktop([&] {
    const auto bridge = create_default_bridge();
    const auto application = must(bridge->inspect_security_context());
    EXPECT_EQ(application.bundle_id, "com.microsoft.VSCode");
    EXPECT_EQ(application.ax_role, "AXTextArea");
    EXPECT_EQ(application.window_title, "Draft");
    EXPECT_EQ(must(bridge->read_focused_context(500)), "🙂 one two three");

    editor.select(6, 9);
    EXPECT_EQ(must(bridge->read_selected_text()), "two");
    EXPECT_EQ(must(bridge->read_focused_context(500)), "🙂 one  three");
    EXPECT_EQ(tq_mac_inject_text(kUnicode, true), kInsertedOrTyped);
    EXPECT_EQ(tq_mac_inject_text("!", true), kInsertedOrTyped);
    EXPECT_EQ(editor.text(), std::string("🙂 one ") + kUnicode + "! three");
    EXPECT_EQ(screen.clipboard(), "mine");
  });
}

TEST_F(TextTest, TheClipboardIsReadOnlyForItsPlainText) {
  on_desktop([&] {
    const auto bridge = create_default_bridge();
    EXPECT_EQ(bridge->read_clipboard_text(), std::nullopt);
    screen.copy(kUnicode);
    EXPECT_EQ(bridge->read_clipboard_text(), kUnicode);
    screen.copy("\x89PNG\r\n", "image/png");
    EXPECT_EQ(bridge->read_clipboard_text(), std::nullopt);
  });
}

TEST_F(TextTest, NothingIsReadFromOrInsertedIntoAPasswordFieldOrAPasswordManager) {
  on_desktop([&] {
    const auto bridge = create_default_bridge();
    for (const TargetOptions& options : {TargetOptions{.field = Field::Password, .text = "hunter2"},
                                         TargetOptions{.text = "hunter2", .window_class = "KeePassXC"}}) {
      TargetApp target(options);
      target.select(0, 7);
      EXPECT_TRUE(tq_types::evaluate_context_guard(must(bridge->inspect_security_context()), {}).is_hard_blocked());
      EXPECT_EQ(must(bridge->read_focused_context(500)), std::nullopt);
      EXPECT_EQ(must(bridge->read_selected_text()), std::nullopt);
      EXPECT_EQ(tq_mac_inject_text("words", true), kRefused);
      EXPECT_EQ(target.text(), "hunter2");
    }
  });
}

TEST_F(TextTest, APasswordPromptWithoutAnAccessibilityTreeGetsNothing) {
  on_desktop([&] {
    const auto bridge = create_default_bridge();
    for (const char* prompt : {"Pinentry", "pinentry-gtk-2", "Gcr-prompter", "Polkit-gnome-authentication-agent-1",
                               "Ssh-askpass", "lxqt-openssh-askpass"}) {
      TargetApp target({.window_class = prompt, .accessible = false});
      EXPECT_TRUE(tq_types::evaluate_context_guard(must(bridge->inspect_security_context()), {}).is_hard_blocked())
          << prompt;
      EXPECT_EQ(tq_mac_inject_text("hunter2", true), kRefused) << prompt;
      EXPECT_EQ(target.text(), "") << prompt;
    }
  });
}

TEST_F(TextTest, AccessibilityIsSwitchedOnForApplicationsThatWaitForIt) {
  const auto enabled = [] {
    return try_run("gdbus", {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                             "--method", "org.freedesktop.DBus.Properties.Get", "org.a11y.Status", "IsEnabled"});
  };
  EXPECT_EQ(enabled(), "(<false>,)\n");
  TargetApp editor({.text = "words"});
  on_desktop([&] { EXPECT_EQ(must(create_default_bridge()->read_focused_context(500)), "words"); });
  EXPECT_EQ(enabled(), "(<true>,)\n");
}

TEST_F(TextTest, WithoutAnAccessibilityTreeTextIsPastedOnceTheHotkeyIsUpAndTheClipboardComesBack) {
  TargetApp source({.text = "mine", .title = "Source"});
  source.copy_rich_text();
  const auto rich_text = must(screen.clipboard("text/html"));
  TargetApp editor({.accessible = false});
  on_desktop([&] {
    screen.press({"Shift_L", "Alt_L"});
    auto inserted = std::async(std::launch::async, tq_mac_inject_text, kUnicode, true);
    EXPECT_EQ(inserted.wait_for(200ms), std::future_status::timeout);
    screen.release({"Shift_L", "Alt_L"});

    EXPECT_EQ(inserted.get(), kPasted);
    EXPECT_EQ(editor.await_text(kUnicode), kUnicode);
    EXPECT_TRUE(eventually([&] { return screen.clipboard() == "mine"; }));
    EXPECT_EQ(screen.clipboard("text/html"), rich_text);
  });
}

// Toolkits know the paste keys by their symbols, and a layout without Latin letters gives the V key's position another.
// Some match Shift+Ctrl+V by v and others by V.
TEST_F(TextTest, APasteLandsWhateverTheLayoutAndATerminalGetsItsOwnPasteKeys) {
  struct Layout {
    std::string layouts;
    int active = 0;
  };
  screen.copy("mine");
  on_desktop([&] {
    for (const auto& [layouts, active] : {Layout{"us"}, Layout{"de"}, Layout{"fr"}, Layout{"ru"}, Layout{"us,ru", 1}}) {
      SCOPED_TRACE(layouts);
      screen.use_layout(layouts, active);
      {
        TargetApp editor({.text = "Before. ", .accessible = false});
        EXPECT_EQ(tq_mac_inject_text(kUnicode, true), kPasted);
        EXPECT_EQ(editor.await_text(std::string("Before. ") + kUnicode), std::string("Before. ") + kUnicode);
      }
      {
        TargetApp terminal({.window_class = "kitty", .accessible = false});
        EXPECT_EQ(tq_mac_inject_text("words", true), kPasted);
        EXPECT_TRUE(eventually([&] { return terminal.chords() == "Control+Shift+v"; })) << terminal.chords();
      }
      const Terminal terminal("kitty");
      EXPECT_EQ(tq_mac_inject_text("words", true), kPasted);
      EXPECT_EQ(terminal.await_input("words"), "words");
      EXPECT_TRUE(eventually([&] { return screen.clipboard() == "mine"; })) << screen.clipboard().value_or("");
      // A key lent the meaning goes back to having none.
      EXPECT_EQ(screen.has_key_for("v"), layouts != "ru");
    }
  });
}

TEST_F(TextTest, AWindowThatNamesNoProcessIsFoundByItsAccessible) {
  TargetApp editor({.text = "Before. ", .window_class = "Code"});
  const std::string window(tq_base::trim(try_run("xdotool", {"getactivewindow"}).value_or("")));
  ASSERT_TRUE(try_run("xprop", {"-id", window, "-remove", "_NET_WM_PID"}));
  ASSERT_EQ(try_run("xdotool", {"getactivewindow", "getwindowpid"}), std::nullopt);
  on_desktop([&] {
    const auto bridge = create_default_bridge();
    ASSERT_TRUE(eventually([&] { return must(bridge->inspect_security_context()).ax_role == "AXTextArea"; }));
    EXPECT_EQ(tq_mac_inject_text("After.", true), kInsertedOrTyped);
    EXPECT_EQ(editor.await_text("Before. After."), "Before. After.");
  });
}

TEST_F(TextTest, AnApplicationThatNumbersItselfInASandboxIsFoundByItsAccessible) {
  TargetApp editor({.text = "Before. ", .window_class = "Code", .in_process_namespace = true});
  on_desktop([&] {
    const auto bridge = create_default_bridge();
    // What had the focus before we started listening is found on a thread of its own.
    ASSERT_TRUE(eventually([&] { return must(bridge->inspect_security_context()).ax_role == "AXTextArea"; }));
    EXPECT_EQ(must(bridge->inspect_security_context()).bundle_id, "com.microsoft.VSCode");
    EXPECT_EQ(tq_mac_inject_text("After.", true), kInsertedOrTyped);
    EXPECT_EQ(editor.await_text("Before. After."), "Before. After.");
  });
}

TEST_F(TextTest, AVirtualMachineThatTakesNoPasteGetsTheTextTyped) {
  TargetApp machine({.window_class = "VirtualBox Machine", .accessible = false});
  on_desktop([&] {
    const std::string text = std::string(kUnicode) + "\nSecond line";
    screen.tap({"Caps_Lock"});
    EXPECT_EQ(tq_mac_inject_text(text.c_str(), /*allow_clipboard_fallback=*/false), kInsertedOrTyped);
    EXPECT_EQ(machine.await_text(text), text);
  });
}

// The old terminals have no keys that paste from the clipboard: the user was told that accessibility had failed.
TEST_F(TextTest, AWindowWithoutPasteKeysGetsNoKeysAndTheUserIsToldWhy) {
  TargetApp source({.text = "mine", .title = "Source"});
  source.copy_rich_text();
  TargetApp terminal({.window_class = "XTerm", .accessible = false});
  on_desktop([&] {
    const auto pasted = create_default_bridge()->paste_text("words");
    ASSERT_FALSE(pasted.has_value());
    EXPECT_EQ(pasted.error().message, "this window takes no paste keys");
    EXPECT_EQ(terminal.text(), "");
    EXPECT_EQ(screen.clipboard(), "mine");
  });
}

TEST_F(TextTest, AFrozenTargetGivesAbsentFieldsAndAPasteAndAVanishedOneAFailure) {
  TargetApp editor({.text = "Before. "});
  with_linux_backend([&] {
    const auto bridge = create_default_bridge();
    editor.freeze();
    EXPECT_EQ(must(bridge->inspect_security_context()).ax_role, std::nullopt);
    EXPECT_EQ(must(bridge->read_focused_context(500)), std::nullopt);
    EXPECT_EQ(tq_mac_inject_text("After.", true), kPasted);
    editor.thaw();
    EXPECT_EQ(editor.await_text("Before. After."), "Before. After.");

    editor.crash();
    ASSERT_TRUE(eventually([&] { return screen.active_window_title().empty(); }));
    EXPECT_EQ(must(bridge->read_selected_text()), std::nullopt);
    EXPECT_EQ(tq_mac_inject_text("Lost?", true), kFailed);
  });
}

TEST_F(TextTest, AWriteThatTheFieldDoesNotConfirmInTimeIsNotPastedAsWell) {
  TargetApp editor({.text = "Before. "});
  editor.stall_inserts(4s);
  tq_platform::LinuxTimeLimits limits = patient_limits();
  limits.text_delivery = 1s;
  with_linux_backend(
      [&] {
        EXPECT_EQ(tq_mac_inject_text("After.", true), kUnconfirmed);
        EXPECT_EQ(editor.await_text("Before. After."), "Before. After.");
      },
      limits);
}

TEST(TextWithoutAnAccessibilityBus, IsPasted) {
  const Screen screen;
  const SessionBus bus(Accessibility::Absent);
  TargetApp editor({.text = "Before. "});
  with_linux_backend([&] {
    EXPECT_EQ(must(create_default_bridge()->read_focused_context(500)), std::nullopt);
    tq_mac_announce_status("recording");
    EXPECT_FALSE(tq_mac_voiceover_enabled());
    EXPECT_EQ(tq_mac_inject_text("After.", true), kPasted);
    EXPECT_EQ(editor.await_text("Before. After."), "Before. After.");
  });
}

}  // namespace
}  // namespace tq_desktop_rig
