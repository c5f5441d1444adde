#include "tq_desktop_rig/backend.hpp"

#include <gmock/gmock.h>
#include <poll.h>

#include <format>
#include <future>

#include "portal/remote_desktop.hpp"
#include "tq_base/files.hpp"
#include "tq_base/guarded.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_platform/backend.hpp"
#include "tq_platform/keyboard.hpp"
#include "tq_platform/main_loop.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"
#include "wayland/transfer.hpp"

namespace tq_platform {
namespace {

using testing::HasSubstr;
using tq_portal_rig::Compositor;
using tq_portal_rig::PortalDesktop;
using tq_test::eventually;
using tq_test::must;
using namespace std::chrono_literals;

constexpr int kPasted = 1;
constexpr const char* kUnicode = "Grüße, 世界 🙂 and more than sixteen characters";

/// Reads the clipboard as another application does, through a remote session of its own, made without our own code's
/// care for leftover sessions, which would take this one for Quelvo's.
class ClipboardReader {
 public:
  explicit ClipboardReader(const PortalDesktop& desktop) {
    const auto options = [](std::initializer_list<std::pair<const char*, GVariant*>> entries) {
      GVariantBuilder builder;
      g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
      for (const auto& [key, value] : entries) g_variant_builder_add(&builder, "{sv}", key, value);
      return g_variant_builder_end(&builder);
    };
    const std::string session_token = portal::PortalBus::new_token();
    const auto created = must(bus_->request(
        kRemoteDesktop, "CreateSession",
        [&](const char* token) {
          return g_variant_new("(@a{sv})",
                               options({{"handle_token", g_variant_new_string(token)},
                                        {"session_handle_token", g_variant_new_string(session_token.c_str())}}));
        },
        20s));
    const char* handle = nullptr;
    if (!g_variant_lookup(created.get(), "session_handle", "&s", &handle))
      g_variant_lookup(created.get(), "session_handle", "&o", &handle);
    session_ = handle;
    const std::string restore_token = desktop.allow_remote_desktop("reader");
    must(bus_->request(
        kRemoteDesktop, "SelectDevices",
        [&](const char* token) {
          return g_variant_new("(o@a{sv})", session_.c_str(),
                               options({{"handle_token", g_variant_new_string(token)},
                                        {"types", g_variant_new_uint32(1)},
                                        {"persist_mode", g_variant_new_uint32(2)},
                                        {"restore_token", g_variant_new_string(restore_token.c_str())}}));
        },
        20s));
    must(bus_->call(kClipboard, "RequestClipboard", g_variant_new("(o@a{sv})", session_.c_str(), options({}))));
    must(bus_->request(
        kRemoteDesktop, "Start",
        [&](const char* token) {
          return g_variant_new("(os@a{sv})", session_.c_str(), "",
                               options({{"handle_token", g_variant_new_string(token)}}));
        },
        20s));
  }

  std::string read(const std::string& form) {
    const auto from = stall(form);
    return wayland::read_to_end(from, std::chrono::steady_clock::now() + 5s).value_or("(not read)");
  }

  /// Asks for the form, and does not read.
  tq_base::FileDescriptor stall(const std::string& form) {
    Ref<GUnixFDList> fds;
    const auto reply =
        bus_->call(kClipboard, "SelectionRead", g_variant_new("(os)", session_.c_str(), form.c_str()), nullptr, &fds);
    if (!reply || !fds) return tq_base::FileDescriptor();
    std::int32_t index = 0;
    g_variant_get(reply->get(), "(h)", &index);
    return tq_base::FileDescriptor(g_unix_fd_list_get(fds.get(), index, nullptr));
  }

 private:
  static constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
  static constexpr const char* kClipboard = "org.freedesktop.portal.Clipboard";

  const std::shared_ptr<portal::PortalBus> bus_ = must(portal::PortalBus::open(PortalDesktop::kAppId));
  std::string session_;
};

// GNOME's and KDE's compositors give applications neither a virtual keyboard nor the clipboard without the focus, so
// the whole hotkey and paste path goes through the desktop's portals.
class WaylandBackEnd : public testing::TestWithParam<Compositor> {};

TEST_P(WaylandBackEnd, BindsTheHotkeyAndPastesThroughTheDesktopsPortalsAskingNobody) {
  const std::string control_alt_d = GetParam() == Compositor::Gnome ? "<Control><Alt>d" : "Ctrl+Alt+D";
  PortalDesktop desktop(GetParam(), {.shortcuts = {{"dictation-CTRL-ALT-d", control_alt_d}}});
  const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  tq_portal_rig::WaylandEditor editor("Before. ", /*accessible=*/false);

  tq_desktop_rig::with_linux_backend(
      [&] {
        const auto& platform = *installed_backend();
        std::atomic<int> changes = 0;
        platform.keyboard->on_binding_change([&] { ++changes; });
        tq_base::Guarded<std::vector<ChordEdge>> edges;
        const auto grab =
            must(platform.keyboard->grab_chord({.key_code = 2, .modifiers = flag::kControl | flag::kOption},
                                               [&](ChordEdge edge) { edges.lock()->push_back(edge); }));
        EXPECT_EQ(grab->assigned_trigger(), "Ctrl+Alt+D");
        EXPECT_FALSE(platform.keyboard->needs_desktop_binding());
        constexpr unsigned kControl = 29, kAlt = 56, kD = 32;
        desktop.press({kControl, kAlt, kD});
        desktop.release({kD, kAlt, kControl});
        EXPECT_TRUE(eventually([&] { return edges.lock()->size() == 2; }));
        EXPECT_EQ(edges.copy(), (std::vector{ChordEdge::Pressed, ChordEdge::Released}));

        EXPECT_EQ(tq_mac_inject_text(kUnicode, true), kPasted);
        EXPECT_EQ(editor.await_text_containing(kUnicode), std::string("Before. ") + kUnicode);
        // The grab waited for the portals that were starting with us: binding again would ask the user twice.
        EXPECT_EQ(changes, 0);
        platform.keyboard->on_binding_change(nullptr);
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

// On a slow login the portals come after Quelvo, and a restart of theirs ends every session that Quelvo had with them.
TEST_P(WaylandBackEnd, BindsTheHotkeyAndPastesOnceThePortalsComeLateAndAgainOnceTheyComeBack) {
  const std::string control_alt_d = GetParam() == Compositor::Gnome ? "<Control><Alt>d" : "Ctrl+Alt+D";
  PortalDesktop desktop(GetParam(), {.shortcuts = {{"dictation-CTRL-ALT-d", control_alt_d}}}, /*late_portals=*/true);
  const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  tq_portal_rig::WaylandEditor editor("Before.", /*accessible=*/false);

  tq_desktop_rig::with_linux_backend(
      [&] {
        const auto& platform = *installed_backend();
        std::atomic<int> changes = 0;
        platform.keyboard->on_binding_change([&] { ++changes; });
        tq_base::Guarded<std::vector<ChordEdge>> edges;
        std::unique_ptr<ChordGrab> grab;
        // As the shell does at each change.
        const auto bind = [&] {
          grab.reset();
          grab = must(platform.keyboard->grab_chord({.key_code = 2, .modifiers = flag::kControl | flag::kOption},
                                                    [&](ChordEdge edge) { edges.lock()->push_back(edge); }));
        };
        constexpr unsigned kControl = 29, kAlt = 56, kD = 32;
        const auto press_the_hotkey = [&] {
          edges.lock()->clear();
          desktop.press({kControl, kAlt, kD});
          desktop.release({kD, kAlt, kControl});
          EXPECT_TRUE(eventually([&] { return edges.lock()->size() == 2; }));
        };
        const auto paste = [&](const char* text) {
          EXPECT_EQ(tq_mac_inject_text(text, true), kPasted);
          EXPECT_THAT(editor.await_text_containing(text), HasSubstr(text));
        };

        bind();
        EXPECT_TRUE(platform.keyboard->needs_desktop_binding());
        EXPECT_EQ(grab->assigned_trigger(), "");

        // The desktop already knows the user's answer, as from an earlier start.
        must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
        desktop.start_portals();
        ASSERT_TRUE(eventually([&] { return changes > 0; }));
        bind();
        EXPECT_FALSE(platform.keyboard->needs_desktop_binding());
        EXPECT_EQ(grab->assigned_trigger(), "Ctrl+Alt+D");
        press_the_hotkey();
        paste(" Late.");

        const int before_restart = changes;
        desktop.stop_portals();
        desktop.start_portals();
        // They went, and came.
        ASSERT_TRUE(eventually([&] { return changes >= before_restart + 2; }));
        ASSERT_TRUE(eventually([&] { return !platform.keyboard->needs_desktop_binding(); }));
        bind();
        EXPECT_EQ(grab->assigned_trigger(), "Ctrl+Alt+D");
        press_the_hotkey();
        paste(" Again.");
        EXPECT_EQ(editor.text(), "Before. Late. Again.");
        // The desktop's back end went on running, and held the sessions that the last portals made for us till we
        // closed them: all that it holds of ours now is of one connection, the one to the portals now.
        EXPECT_THAT(desktop.back_end_session_owners(), testing::SizeIs(1));
        // Another application's are not ours to close: on KDE the rig's keyboard left one there too.
        if (GetParam() == Compositor::Kde) {
          EXPECT_THAT(desktop.back_end_session_owners(/*rigs_own=*/true), testing::SizeIs(2));
        }
        platform.keyboard->on_binding_change(nullptr);
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

// The desktop's own back end of the portals may end while the portals run on: it takes our sessions with it, and
// nobody says so.
TEST_P(WaylandBackEnd, BindsTheHotkeyAndPastesAgainOnceTheDesktopsBackEndOfThePortalsEnded) {
  const std::string control_alt_d = GetParam() == Compositor::Gnome ? "<Control><Alt>d" : "Ctrl+Alt+D";
  PortalDesktop desktop(GetParam(), {.shortcuts = {{"dictation-CTRL-ALT-d", control_alt_d}}});
  const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  tq_portal_rig::WaylandEditor editor("Before.", /*accessible=*/false);

  tq_desktop_rig::with_linux_backend(
      [&] {
        const auto& platform = *installed_backend();
        std::atomic<int> changes = 0;
        platform.keyboard->on_binding_change([&] { ++changes; });
        tq_base::Guarded<std::vector<ChordEdge>> edges;
        std::unique_ptr<ChordGrab> grab;
        constexpr unsigned kControl = 29, kAlt = 56, kD = 32;
        const auto bind_and_press = [&] {
          grab.reset();
          grab = must(platform.keyboard->grab_chord({.key_code = 2, .modifiers = flag::kControl | flag::kOption},
                                                    [&](ChordEdge edge) { edges.lock()->push_back(edge); }));
          edges.lock()->clear();
          desktop.press({kControl, kAlt, kD});
          desktop.release({kD, kAlt, kControl});
          EXPECT_TRUE(eventually([&] { return edges.lock()->size() == 2; }));
        };
        const auto paste = [&](const char* text) {
          EXPECT_EQ(tq_mac_inject_text(text, true), kPasted);
          EXPECT_THAT(editor.await_text_containing(text), HasSubstr(text));
        };

        bind_and_press();
        paste(" First.");
        desktop.stop_back_end();
        // The portals count as gone and come again.
        ASSERT_TRUE(eventually([&] { return changes >= 2; }));
        ASSERT_TRUE(eventually([&] { return !platform.keyboard->needs_desktop_binding(); }));
        bind_and_press();
        // On GNOME a remote session after its back end ended pastes nothing, which is still to be mended.
        if (GetParam() == Compositor::Kde) {
          paste(" Again.");
          EXPECT_EQ(editor.text(), "Before. First. Again.");
        }
        platform.keyboard->on_binding_change(nullptr);
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

// Each paste once started a session of its own, and so asked the user again, as did the copy to the clipboard that
// rescues the words.
TEST_P(WaylandBackEnd, ARefusedRemoteKeyboardIsAskedForOnceAndTheUserToldWhy) {
  const bool gnome = GetParam() == Compositor::Gnome;
  PortalDesktop desktop(GetParam());
  const std::string dialog = gnome ? "xdg-desktop-portal-gnome" : "xdg-desktop-portal-kde";
  const std::string refuse = gnome ? "Cancel" : "Deny";
  tq_portal_rig::WaylandEditor editor("Before.", /*accessible=*/false);

  tq_desktop_rig::with_linux_backend(
      [&] {
        const auto bridge = tq_os_bridge::create_default_bridge();
        // The question comes as the program starts.
        desktop.activate(dialog, refuse);
        // The answered dialog may still be listed a moment, and the checks below would take it for a second question.
        ASSERT_TRUE(eventually(
            [] { return installed_backend()->keyboard->why_keys_cannot_be_sent().value_or("").contains("refused"); }));
        ASSERT_TRUE(eventually([&] { return !desktop.try_activate(dialog, refuse, "", 0s); }));
        for (const std::string text : {" First.", " Second."}) {
          auto pasted = std::async(std::launch::async, [&] { return bridge->paste_text(text); });
          EXPECT_FALSE(desktop.try_activate(dialog, refuse, "", 10s)) << "asked again for" << text;
          const auto result = pasted.get();
          ASSERT_FALSE(result.has_value());
          EXPECT_THAT(result.error().message, HasSubstr("The desktop refused Quelvo the remote keyboard"));
          EXPECT_THAT(result.error().message, HasSubstr("restart Quelvo"));
          // KDE gives the clipboard without the remote session; GNOME gives it to the focused window only.
          EXPECT_EQ(bridge->copy_to_clipboard(text), !gnome);
          EXPECT_FALSE(desktop.try_activate(dialog, refuse, "", 3s)) << "asked again for the copy of" << text;
        }
        EXPECT_EQ(editor.text(), "Before.");

        // Once the user asks for it, the desktop asks again, and the answer holds.
        must(bridge->check_permissions(/*prompt=*/true));
        if (gnome) desktop.activate(dialog, "Allow Remote Interaction", "switch");
        const std::string allow = gnome ? "Share" : "Approve";
        desktop.activate(dialog, allow);
        auto pasted = std::async(std::launch::async, [&] { return bridge->paste_text(" Allowed."); });
        // A click that comes while the dialog is still settling may be lost, as a user's would.
        for (int again = 0; again < 3 && pasted.wait_for(10s) != std::future_status::ready; ++again)
          static_cast<void>(desktop.try_activate(dialog, allow));
        EXPECT_EQ(pasted.get().value_or(tq_types::Insertion::Unconfirmed), tq_types::Insertion::Confirmed);
        EXPECT_EQ(editor.await_text_containing("Allowed."), "Before. Allowed.");
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

// Once Quelvo's own session held what it had put back, the next save read nothing there, and the restore emptied the
// clipboard. The first paste of a session found the clipboard's forms not yet told, and overwrote it for good.
TEST_P(WaylandBackEnd, TheUsersClipboardInBothItsFormsOutlastsFiveDictationsInARow) {
  PortalDesktop desktop(GetParam());
  const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  tq_portal_rig::WaylandEditor editor("Mine.", /*accessible=*/false);
  // Before Quelvo starts, so that the desktop has not told its session of it.
  editor.copy();
  ClipboardReader reader(desktop);

  tq_desktop_rig::with_linux_backend(
      [&] {
        const auto holds_the_users = [&] {
          return reader.read("text/plain;charset=utf-8") == "Mine." && reader.read("text/html") == "<b>Mine.</b>";
        };
        ASSERT_TRUE(holds_the_users());
        // Until the portals are known, the toolkit's clipboard stands in, which reaches nothing without the focus.
        ASSERT_TRUE(eventually([] { return !installed_backend()->keyboard->needs_desktop_binding(); }));
        std::string expected = "Mine.";
        for (int dictation = 1; dictation <= 5; ++dictation) {
          const std::string words = std::format(" Word {}.", dictation);
          EXPECT_EQ(tq_mac_inject_text(words.c_str(), true), kPasted);
          expected += words;
          EXPECT_EQ(editor.await_text_containing(words), expected);
          // A read while the desktop's shell fetches the new offer may give nothing on a starved machine: the verdict
          // is whether both forms come back.
          EXPECT_TRUE(eventually(holds_the_users))
              << "after dictation " << dictation << ": " << reader.read("text/plain;charset=utf-8") << ", "
              << reader.read("text/html");
        }
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

// What we offer was written on the main thread with no time limit, so that a reader that stalled froze the Hub.
TEST_P(WaylandBackEnd, AReaderThatStallsOnWhatQuelvoOffersHoldsUpNothingElse) {
  PortalDesktop desktop(GetParam());
  const auto token_file = portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  tq_portal_rig::WaylandEditor editor;
  ClipboardReader reader(desktop);

  tq_desktop_rig::with_linux_backend(
      [&] {
        // More than the pipes between hold.
        ASSERT_TRUE(eventually([] { return !installed_backend()->keyboard->needs_desktop_binding(); }));
        const std::string picture_sized(8 << 20, 'x');
        ASSERT_TRUE(tq_mac_copy_to_clipboard(picture_sized.c_str()));
        // Quelvo has begun to write. A read asked for while the desktop still takes in the new offer is never
        // answered on a starved machine, so it is asked again.
        tq_base::FileDescriptor stalled;
        ASSERT_TRUE(eventually([&] {
          stalled = reader.stall("text/plain;charset=utf-8");
          pollfd readable{.fd = stalled.number(), .events = POLLIN};
          return stalled.is_open() && ::poll(&readable, 1, 1000) > 0;
        }));
        std::atomic<bool> ran = false;
        installed_backend()->main_loop->post([&] { ran = true; });
        EXPECT_TRUE(eventually([&] { return ran.load(); }));
      },
      tq_desktop_rig::patient_limits(), PortalDesktop::kAppId);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandBackEnd, testing::Values(Compositor::Gnome, Compositor::Kde),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tq_platform
