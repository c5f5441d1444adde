#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <format>
#include <future>

#include "tq_base/files.hpp"
#include "tq_base/strings.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/qt_save_dialog.hpp"
#include "tq_desktop_rig/session_bus.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_platform/focus.hpp"
#include "tq_platform/keyboard.hpp"
#include "tq_platform/main_loop.hpp"
#include "tq_test/check.hpp"
#include "tq_types/context_rules.hpp"
#include "tq_types/identity.hpp"

namespace tq_desktop_rig {
namespace {

using namespace std::chrono_literals;
using tq_os_bridge::create_default_bridge;
using tq_test::eventually;
using tq_test::must;

constexpr const char* kUnicode = "Grüße, 世界 🙂 and more than sixteen characters";
constexpr int kInsertedOrTyped = 0, kPasted = 1, kRefused = -2, kFocusMovedToRefusedPlace = -4;

class WaylandTextTest : public testing::Test {
 protected:
  void on_desktop(const std::function<void()>& body) { with_linux_backend(body, patient_limits()); }

  /// The accessible's claim to the focus reaches us a moment after the compositor gave it.
  static void await_frontmost(TargetApp& target, const TargetOptions& options = {}) {
    const auto is_frontmost = [&] {
      const auto application = tq_platform::installed_backend()->focus->frontmost_application();
      return application && application->name == options.window_class &&
             (!options.accessible || application->process_id == target.pid());
    };
    if (!eventually(is_frontmost)) tq_test::abandon("the target never became the frontmost application");
  }

  static void await_frontmost(const QtSaveDialog& dialog) {
    auto& focus = *tq_platform::installed_backend()->focus;
    if (!eventually([&] {
          const auto application = focus.frontmost_application();
          // It acts for an application that it does not name.
          return application && application->process_id == dialog.pid() && !application->name &&
                 application->bundle_id.empty();
        }))
      tq_test::abandon("the dialog never became the frontmost application");
  }

  /// Into an editor without an accessible, while another application owns the clipboard with two types.
  void expect_paste_that_puts_the_clipboard_back(bool on_xwayland) {
    TargetApp source({.text = "mine", .title = "Source", .on_xwayland = on_xwayland});
    source.copy_rich_text();
    ASSERT_TRUE(eventually([&] { return compositor.clipboard("text/html") == "<b>mine</b>"; }));
    const TargetOptions options{.text = "Before. ", .accessible = false, .on_xwayland = on_xwayland};
    TargetApp editor(options);
    await_frontmost(editor, options);

    EXPECT_EQ(tq_mac_inject_text(kUnicode, true), kPasted);
    EXPECT_EQ(editor.await_text(std::string("Before. ") + kUnicode), std::string("Before. ") + kUnicode);
    EXPECT_TRUE(eventually([&] { return compositor.clipboard() == "mine"; }));
    EXPECT_EQ(compositor.clipboard("text/html"), "<b>mine</b>");
  }

  /// Into a new editor without an accessible, after which the clipboard holds `users` again. `before_paste` gets the
  /// editor just before the paste.
  void expect_paste_that_gives_back(const std::string& users,
                                    const std::function<void(TargetApp&)>& before_paste = {}) {
    const TargetOptions options{.text = "Before. ", .accessible = false};
    TargetApp editor(options);
    await_frontmost(editor, options);
    if (before_paste) before_paste(editor);
    EXPECT_EQ(tq_mac_inject_text(kUnicode, true), kPasted);
    EXPECT_EQ(editor.await_text(std::string("Before. ") + kUnicode), std::string("Before. ") + kUnicode);
    EXPECT_TRUE(eventually([&] { return compositor.clipboard() == users; }));
  }

  /// Runs `work` on the main thread, and waits for it.
  static void on_main_thread(std::function<void()> work) {
    std::promise<void> done;
    tq_platform::installed_backend()->main_loop->post([&] {
      work();
      done.set_value();
    });
    done.get_future().get();
  }

  SessionBus bus;
  Compositor compositor;
};

TEST_F(WaylandTextTest, TheClipboardIsReadOnlyForItsPlainText) {
  on_desktop([&] {
    const auto bridge = create_default_bridge();
    compositor.copy(kUnicode);
    EXPECT_EQ(bridge->read_clipboard_text(), kUnicode);
    compositor.copy("\x89PNG\r\n", "image/png");
    EXPECT_EQ(bridge->read_clipboard_text(), std::nullopt);
  });
}

TEST_F(WaylandTextTest, ANativeApplicationIsNamedByTheCompositorAndGetsTheTextThroughAccessibility) {
  TargetApp editor({.text = "🙂 one two three", .window_class = "Code"});
  compositor.copy("mine");
  on_desktop([&] {
    await_frontmost(editor, {.window_class = "Code"});
    const auto bridge = create_default_bridge();
    const auto application = must(bridge->inspect_security_context());
    EXPECT_EQ(application.bundle_id, "com.microsoft.VSCode");
    EXPECT_EQ(application.ax_role, "AXTextArea");
    EXPECT_EQ(application.window_title, "Draft");
    EXPECT_EQ(must(bridge->read_focused_context(500)), "🙂 one two three");

    editor.select(6, 9);
    EXPECT_EQ(must(bridge->read_selected_text()), "two");
    EXPECT_EQ(tq_mac_inject_text(kUnicode, true), kInsertedOrTyped);
    EXPECT_EQ(editor.text(), std::string("🙂 one ") + kUnicode + " three");
    EXPECT_EQ(compositor.clipboard(), "mine");
  });
}

TEST_F(WaylandTextTest, NothingIsReadFromOrInsertedIntoAPasswordFieldOrAPasswordManager) {
  on_desktop([&] {
    const auto bridge = create_default_bridge();
    for (const TargetOptions& options :
         {TargetOptions{.field = Field::Password, .text = "hunter2"},
          TargetOptions{.text = "hunter2", .window_class = "KeePassXC"},
          // With no accessible, only the compositor names the application, and that must be enough.
          TargetOptions{.text = "hunter2", .window_class = "KeePassXC", .accessible = false}}) {
      SCOPED_TRACE(options.window_class + (options.accessible ? "" : " without accessibility"));
      TargetApp target(options);
      target.select(0, 7);
      await_frontmost(target, options);
      EXPECT_TRUE(tq_types::evaluate_context_guard(must(bridge->inspect_security_context()), {}).is_hard_blocked());
      EXPECT_EQ(must(bridge->read_focused_context(500)), std::nullopt);
      EXPECT_EQ(must(bridge->read_selected_text()), std::nullopt);
      EXPECT_EQ(tq_mac_inject_text("words", true), kRefused);
      EXPECT_EQ(target.text(), "hunter2");
    }
  });
}

// Saving the clipboard waits for its owner, and a prompt may take the focus meanwhile, as for a signing in the
// background: it must get no keys, and the user's clipboard must come back at once.
TEST_F(WaylandTextTest, APromptThatTakesTheFocusWhileTheClipboardIsSavedGetsNoKeys) {
  on_desktop([&] {
    for (const TargetOptions& prompt_options :
         {TargetOptions{.field = Field::Password, .window_class = "Prompt"},
          // With no accessible, only its name tells.
          TargetOptions{.window_class = "pinentry-gnome3", .accessible = false}}) {
      SCOPED_TRACE(prompt_options.window_class);
      TargetApp source({.text = "mine", .title = "Source"});
      source.copy_rich_text();
      ASSERT_TRUE(eventually([&] { return compositor.clipboard() == "mine"; }));
      const tq_test::TempDir gate;
      source.hold_clipboard_requests(gate.path());
      const TargetOptions editor_options{.text = "Before. ", .accessible = false};
      TargetApp editor(editor_options);
      await_frontmost(editor, editor_options);

      auto injected = std::async(std::launch::async, [] { return tq_mac_inject_text("words", true); });
      ASSERT_TRUE(eventually([&] { return std::filesystem::exists(gate / "asked"); }));
      TargetApp prompt(prompt_options);
      await_frontmost(prompt, prompt_options);
      gate.write("go", "");
      EXPECT_EQ(injected.get(), kFocusMovedToRefusedPlace);
      EXPECT_EQ(prompt.text(), "");
      EXPECT_EQ(editor.text(), "Before. ");
      EXPECT_EQ(compositor.clipboard(), "mine");
      EXPECT_EQ(compositor.clipboard("text/html"), "<b>mine</b>");
    }
  });
}

TEST_F(WaylandTextTest, TheCompositorsWindowTitleServesTheBankingRule) {
  const TargetOptions options{.window_class = "firefox", .title = "Chase Online Banking"};
  TargetApp page(options);
  on_desktop([&] {
    await_frontmost(page, options);
    const auto context = must(create_default_bridge()->inspect_security_context());
    EXPECT_EQ(context.bundle_id, "org.mozilla.firefox");
    EXPECT_EQ(context.window_title, "Chase Online Banking");
    EXPECT_TRUE(tq_types::evaluate_context_guard(context, {}).is_hard_blocked());
  });
}

TEST_F(WaylandTextTest, WithoutAnAccessibilityTreeTextIsPastedAndTheClipboardComesBack) {
  on_desktop([&] {
    for (const bool on_xwayland : {false, true}) {
      SCOPED_TRACE(on_xwayland ? "X11 application" : "Wayland application");
      expect_paste_that_puts_the_clipboard_back(on_xwayland);
    }
  });
}

// A compositor may replace the keymap of every keyboard when the layout changes, Quelvo's too, and a layout without
// Latin letters gives the V key's position another letter.
TEST_F(WaylandTextTest, APasteLandsWhateverTheLayoutAndATerminalGetsItsOwnPasteKeys) {
  struct Layout {
    std::string layouts;
    int active = 0;
  };
  on_desktop([&] {
    for (const auto& [layouts, active] : {Layout{"us"}, Layout{"de"}, Layout{"fr"}, Layout{"ru"}, Layout{"us,ru", 1}}) {
      SCOPED_TRACE(layouts);
      compositor.use_layout(layouts, active);
      {
        const TargetOptions options{.text = "Before. ", .accessible = false};
        TargetApp editor(options);
        await_frontmost(editor, options);
        EXPECT_EQ(tq_mac_inject_text(kUnicode, true), kPasted);
        EXPECT_EQ(editor.await_text(std::string("Before. ") + kUnicode), std::string("Before. ") + kUnicode);
      }
      {
        const TargetOptions options{.window_class = "foot", .accessible = false};
        TargetApp terminal(options);
        await_frontmost(terminal, options);
        EXPECT_EQ(tq_mac_inject_text("words", true), kPasted);
        EXPECT_TRUE(eventually([&] { return terminal.chords() == "Control+Shift+v"; })) << terminal.chords();
      }
      // Typed by position, as into a virtual machine: in another layout, "yz" would come out as "zy".
      const TargetOptions options{.window_class = "VirtualBox Machine", .accessible = false};
      TargetApp machine(options);
      await_frontmost(machine, options);
      EXPECT_EQ(tq_mac_inject_text("yz", /*allow_clipboard_fallback=*/false), kInsertedOrTyped);
      EXPECT_EQ(machine.await_text("yz"), "yz");
    }
  });
}

TEST_F(WaylandTextTest, TheUsersClipboardInBothItsFormsOutlastsFiveDictationsInARow) {
  TargetApp source({.text = "mine", .title = "Source"});
  source.copy_rich_text();
  on_desktop([&] {
    const TargetOptions options{.text = "Before.", .accessible = false};
    TargetApp editor(options);
    await_frontmost(editor, options);
    std::string expected = "Before.";
    for (int dictation = 1; dictation <= 5; ++dictation) {
      const std::string words = std::format(" Word {}.", dictation);
      EXPECT_EQ(tq_mac_inject_text(words.c_str(), true), kPasted);
      expected += words;
      EXPECT_EQ(editor.await_text(expected), expected);
      static_cast<void>(eventually([&] { return compositor.clipboard() == "mine"; }));
      EXPECT_EQ(compositor.clipboard(), "mine") << "after dictation " << dictation;
      EXPECT_EQ(compositor.clipboard("text/html"), "<b>mine</b>") << "after dictation " << dictation;
    }
  });
}

// A clipboard manager fetches each new text as soon as it is offered. That fetch was once taken for the paste's, so
// that the clipboard came back before a busy target had read, and it pasted what the user had copied.
TEST_F(WaylandTextTest, ATargetThatReadsLateBesideAClipboardManagerGetsTheWordsAndTheClipboardComesBack) {
  compositor.copy("mine");
  const Process manager =
      start({.program = "wl-paste", .arguments = {"--watch", "cat"}, .output = tq_base::Redirect::Discard});
  on_desktop([&] {
    std::future<void> thawed;
    expect_paste_that_gives_back("mine", [&](TargetApp& editor) {
      editor.freeze();
      thawed = std::async(std::launch::async, [&editor] {
        std::this_thread::sleep_for(1s);
        editor.thaw();
      });
    });
    thawed.get();
  });
}

// A program that keeps the clipboard alive takes every selection over with a copy of it. That once stopped the restore,
// and the user's clipboard was lost.
TEST_F(WaylandTextTest, WhereAProgramTakesOverEachSelectionTheClipboardStillComesBack) {
  compositor.copy("mine");
  const tq_test::TempDir folder;
  // Only once, and not the user's own: it would otherwise take its own copy over without end.
  const std::string take_over_once = "text=$(cat); [ \"$text\" = mine ] || [ -e " + (folder / "done").string() +
                                     " ] || { touch " + (folder / "done").string() + "; wl-copy \"$text\"; }";
  const Process keeper = start({.program = "wl-paste", .arguments = {"--watch", "sh", "-c", take_over_once}});
  tq_platform::LinuxTimeLimits limits = patient_limits();
  limits.text_delivery = 2s;
  with_linux_backend(
      [&] {
        expect_paste_that_gives_back("mine");
        EXPECT_TRUE(std::filesystem::exists(folder / "done"));
      },
      limits);
}

// The user copied from the Hub. Only our own main thread can answer for that, and it once waited for the answer.
TEST_F(WaylandTextTest, WhatAWindowOfQuelvosOwnCopiedComesBackAfterAPaste) {
  on_desktop([&] {
    GtkWidget* window = nullptr;
    on_main_thread([&] {
      window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_widget_show_all(window);
    });
    ASSERT_TRUE(eventually([&] { return compositor.focused_window().value_or(FocusedWindow{}).pid == getpid(); }));
    on_main_thread([] { gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "from the hub", -1); });
    ASSERT_TRUE(eventually([&] { return compositor.clipboard() == "from the hub"; }));

    expect_paste_that_gives_back("from the hub");
    on_main_thread([&] { gtk_widget_destroy(window); });
  });
}

// An office suite offers its pictures first. All the forms once shared one time limit in that order, so that a slow
// picture cost the text.
TEST_F(WaylandTextTest, APictureThatTheOwnerGivesSlowlyCostsNotTheText) {
  TargetApp source({.text = "mine", .title = "Source"});
  source.copy_slow_picture(3s);
  tq_platform::LinuxTimeLimits limits = patient_limits();
  limits.clipboard_save = 1s;
  with_linux_backend([&] { expect_paste_that_gives_back("mine"); }, limits);
}

// The older protocol is all that many compositors have.
TEST_F(WaylandTextTest, WhereTheCompositorOffersOnlyTheWlrClipboardProtocolThePasteUsesIt) {
  HiddenGlobal newer("ext_data_control_manager_v1");
  on_desktop([&] {
    const tq_test::ScopedVariable applications("WAYLAND_DISPLAY", newer.compositor_display());
    expect_paste_that_puts_the_clipboard_back(false);
  });
  EXPECT_THAT(newer.bound_by(getpid()), testing::Contains("zwlr_data_control_manager_v1"));
}

// A compositor may end the connection of a client that it refuses a virtual keyboard. What had opened on it would then
// tell the window that was active then for ever, and fail every paste.
TEST_F(WaylandTextTest, WhereTheCompositorEndsTheConnectionThatAskedForAVirtualKeyboardWindowsAndClipboardStillWork) {
  HiddenGlobal refusing("zwp_virtual_keyboard_manager_v1", /*ends_connection=*/true);
  on_desktop([&] {
    const tq_test::ScopedVariable applications("WAYLAND_DISPLAY", refusing.compositor_display());
    const auto bridge = create_default_bridge();
    for (const TargetOptions& options :
         {TargetOptions{.text = "Before. ", .accessible = false},
          TargetOptions{.text = "hunter2", .window_class = "KeePassXC", .accessible = false}}) {
      SCOPED_TRACE(options.window_class);
      TargetApp target(options);
      await_frontmost(target, options);
      EXPECT_EQ(tq_types::evaluate_context_guard(must(bridge->inspect_security_context()), {}).is_hard_blocked(),
                options.window_class == "KeePassXC");
    }
    EXPECT_TRUE(bridge->copy_to_clipboard(kUnicode));
    EXPECT_EQ(compositor.clipboard(), kUnicode);
  });
  EXPECT_THAT(refusing.bound_by(getpid()), testing::Contains("zwp_virtual_keyboard_manager_v1"));
}

// A protocol error ends a connection and everything on it, whenever it comes. The clipboard and the keys on ours once
// stayed dead, so that every paste after it failed.
TEST_F(WaylandTextTest, AfterTheCompositorEndsOurConnectionTheNextPasteLandsAndGivesTheClipboardBack) {
  HiddenGlobal filter("");
  on_desktop([&] {
    const tq_test::ScopedVariable applications("WAYLAND_DISPLAY", filter.compositor_display());
    compositor.copy("mine");
    expect_paste_that_gives_back("mine");
    ASSERT_GE(filter.end_connections_that_bound("zwp_virtual_keyboard_manager_v1"), 1);
    // What we held went with the connection.
    compositor.copy("theirs");
    expect_paste_that_gives_back("theirs");
    expect_paste_that_gives_back("theirs");
  });
}

// As for a sandboxed application, to which the compositor gives no virtual keyboard, and where the desktop has no
// remote one either: the user once read only that injection had failed.
TEST_F(WaylandTextTest, WhereNothingCanSendKeysTheWordsStayOnTheClipboardAndTheUserIsToldWhy) {
  HiddenGlobal keyboard("zwp_virtual_keyboard_manager_v1");
  // With the application's id, as the program runs, so that the desktop's portals are looked for too.
  with_linux_backend(
      [&] {
        const tq_test::ScopedVariable applications("WAYLAND_DISPLAY", keyboard.compositor_display());
        const TargetOptions options{.text = "Before. ", .accessible = false};
        TargetApp editor(options);
        await_frontmost(editor, options);
        const auto bridge = create_default_bridge();
        const auto pasted = bridge->paste_text(kUnicode);
        ASSERT_FALSE(pasted.has_value());
        EXPECT_THAT(pasted.error().message,
                    testing::HasSubstr("nothing lets Quelvo send keys to other applications: the compositor offers "
                                       "no virtual keyboard"));
        EXPECT_TRUE(bridge->copy_to_clipboard(kUnicode));
        EXPECT_EQ(compositor.clipboard(), kUnicode);
        EXPECT_EQ(editor.text(), "Before. ");
      },
      patient_limits(), tq_types::kDesktopEntryId);
}

// Its name field is the inner part of a combo box, which claims the focus too.
TEST_F(WaylandTextTest, AQtApplicationGetsTheTextThroughItsAccessibilityTree) {
  QtSaveDialog dialog;
  on_desktop([&] {
    await_frontmost(dialog);
    EXPECT_EQ(must(create_default_bridge()->inspect_security_context()).ax_role, "AXTextField");
    EXPECT_EQ(tq_mac_inject_text(kUnicode, true), kInsertedOrTyped);
    // Its path of names holds "Url", which must not make it an address bar.
    EXPECT_EQ(must(create_default_bridge()->read_focused_context(500)), kUnicode);
    EXPECT_EQ(dialog.save(compositor), kUnicode);
  });
}

// Qt counts its offsets in UTF-16 units, so each emoji before the caret is one more than AT-SPI's characters.
TEST_F(WaylandTextTest, InAQtApplicationTheCaretAndSelectionAreFoundPastEmoji) {
  QtSaveDialog dialog;
  on_desktop([&] {
    await_frontmost(dialog);
    const auto bridge = create_default_bridge();
    EXPECT_EQ(tq_mac_inject_text("🙂🙂 one two three", true), kInsertedOrTyped);
    for (int left = 0; left < 6; ++left) compositor.tap({"Left"});
    for (int left = 0; left < 3; ++left) compositor.tap({"Shift_L", "Left"});
    ASSERT_TRUE(eventually([&] { return must(bridge->read_selected_text()) == "two"; }));
    EXPECT_EQ(must(bridge->read_text_before_caret(500)), "🙂🙂 one ");
    EXPECT_EQ(must(bridge->read_focused_context(500)), "🙂🙂 one  three");

    EXPECT_EQ(tq_mac_inject_text("2 🙂", true), kInsertedOrTyped);
    EXPECT_EQ(must(bridge->read_text_before_caret(500)), "🙂🙂 one 2 🙂");
    EXPECT_EQ(dialog.save(compositor), "🙂🙂 one 2 🙂 three");
  });
}

// The old terminals have no keys that paste from the clipboard: the user was told that accessibility had failed.
TEST_F(WaylandTextTest, AnXwaylandWindowWithoutPasteKeysGetsNoKeysAndTheUserIsToldWhy) {
  const TargetOptions options{.window_class = "XTerm", .accessible = false, .on_xwayland = true};
  TargetApp terminal(options);
  on_desktop([&] {
    await_frontmost(terminal, options);
    const auto pasted = create_default_bridge()->paste_text("words");
    ASSERT_FALSE(pasted.has_value());
    EXPECT_EQ(pasted.error().message, "this window takes no paste keys");
    EXPECT_EQ(terminal.text(), "");
  });
}

TEST_F(WaylandTextTest, AVirtualMachineThatTakesNoPasteGetsTheTextTypedWhateverTheCharacters) {
  const TargetOptions options{.window_class = "VirtualBox Machine", .accessible = false};
  TargetApp machine(options);
  on_desktop([&] {
    await_frontmost(machine, options);
    const std::string text = std::string(kUnicode) + "\nSecond line";
    EXPECT_EQ(tq_mac_inject_text(text.c_str(), /*allow_clipboard_fallback=*/false), kInsertedOrTyped);
    EXPECT_EQ(machine.await_text(text), text);
  });
}

TEST_F(WaylandTextTest, AChordIsTheCompositorsToBindAndTheUserIsToldHow) {
  on_desktop([&] {
    const auto& backend = *tq_platform::installed_backend();
    EXPECT_EQ(backend.keyboard->listen([](const tq_platform::KeyEvent&) {}), nullptr);
    EXPECT_TRUE(backend.keyboard->grab_chord({tq_platform::key::kSpace, tq_platform::flag::kControl}, [](auto) {}));
    EXPECT_THAT(backend.phrases.desktop_binding_caveat.value_or(""), testing::HasSubstr("Quelvo --dictation press"));
    EXPECT_EQ(backend.phrases.insertion_caveat, std::nullopt);
  });
}

}  // namespace
}  // namespace tq_desktop_rig
