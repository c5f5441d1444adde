#include <gmock/gmock.h>
#include <signal.h>

#include <algorithm>
#include <future>

#include "forger.hpp"
#include "gtk/main_loop.hpp"
#include "main_context.hpp"
#include "portal/remote_clipboard.hpp"
#include "portal/remote_keys.hpp"
#include "tq_base/files.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_platform::portal {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using tq_portal_rig::Compositor;
using tq_portal_rig::PortalDesktop;
using tq_test::must;

constexpr wayland::KeyMove kPaste[] = {{wayland::evdev::kLeftControl, true},
                                       {wayland::evdev::kV, true},
                                       {wayland::evdev::kV, false},
                                       {wayland::evdev::kLeftControl, false}};

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

/// Stops the portals' process at the first request for `form` from what we offer, as a busy portal keeps its callers
/// waiting, and tells when our write of it has gone out.
class PortalHeldAtTransfer {
 public:
  PortalHeldAtTransfer(const PortalBus& bus, std::string form) : form_(std::move(form)), connection_(bus.connection()) {
    GVariant* pid = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                g_variant_new("(s)", bus.owner().c_str()), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!pid) tq_test::abandon("the portals have no process");
    g_variant_get(pid, "(u)", &portals_);
    g_variant_unref(pid);
    // Filters see each message on the connection's own thread, before the main thread hears of it.
    filter_ = g_dbus_connection_add_filter(connection_, &PortalHeldAtTransfer::filter, this, nullptr);
  }
  ~PortalHeldAtTransfer() {
    g_dbus_connection_remove_filter(connection_, filter_);
    release();
  }

  /// True once our write for that request has gone out while the portals were stopped.
  bool await_our_write() { return written_.get_future().wait_for(60s) == std::future_status::ready; }
  void release() const { ::kill(static_cast<pid_t>(portals_), SIGCONT); }
  /// Whether a new offer of ours went out before the portals had answered our write. GNOME's compositor drops the
  /// transfers still unanswered at a new offer, and the portals may pass a later call on first.
  bool offered_before_the_write_was_answered() const { return offered_too_soon_; }

 private:
  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    auto& self = *static_cast<PortalHeldAtTransfer*>(data);
    const std::string_view member = g_dbus_message_get_member(message) ?: "";
    GVariant* body = g_dbus_message_get_body(message);
    if (incoming && member == "SelectionTransfer" && !self.held_ && body &&
        g_variant_is_of_type(body, G_VARIANT_TYPE("(osu)"))) {
      const char* form = nullptr;
      g_variant_get(body, "(&o&su)", nullptr, &form, &self.serial_);
      if (self.form_ == form) {
        self.held_ = true;
        ::kill(static_cast<pid_t>(self.portals_), SIGSTOP);
      }
    }
    if (!incoming && member == "SelectionWrite" && self.held_ && body &&
        g_variant_is_of_type(body, G_VARIANT_TYPE("(ou)"))) {
      std::uint32_t serial = 0;
      g_variant_get(body, "(&ou)", nullptr, &serial);
      if (serial == self.serial_ && !self.write_seen_.exchange(true)) {
        self.write_message_ = g_dbus_message_get_serial(message);
        self.written_.set_value();
      }
    }
    if (incoming && self.write_seen_ && g_dbus_message_get_reply_serial(message) == self.write_message_)
      self.write_answered_ = true;
    if (!incoming && member == "SetSelection" && self.write_seen_ && !self.write_answered_)
      self.offered_too_soon_ = true;
    return message;
  }

  const std::string form_;
  GDBusConnection* const connection_;
  std::uint32_t portals_ = 0;
  unsigned filter_ = 0;
  std::atomic<bool> held_ = false, write_seen_ = false, write_answered_ = false, offered_too_soon_ = false;
  /// Of the request that it was stopped at, and of our message that answers it: only the filter's thread writes and
  /// reads them.
  std::uint32_t serial_ = 0, write_message_ = 0;
  std::promise<void> written_;
};

class RemoteKeyboardAndClipboard : public testing::TestWithParam<Compositor> {
 protected:
  RemoteKeyboardAndClipboard() { must(tq_base::replace_file(token_file, desktop.allow_remote_desktop())); }

  /// Short enough that a dialog, which nobody here answers, fails the start.
  RemoteKeyboard::Options options() const { return {.token_file = token_file, .time_limit = 20s}; }
  std::shared_ptr<RemoteSession> new_session() const { return std::make_shared<RemoteSession>(bus, options(), 20s); }
  std::shared_ptr<RemoteClipboard> new_clipboard(std::shared_ptr<RemoteSession> session) const {
    return std::make_shared<RemoteClipboard>(std::move(session), main_loop, RemoteClipboard::Limits{.save = 5s});
  }

  PortalDesktop desktop{GetParam()};
  MainContextThread main_thread;
  const std::shared_ptr<MainLoop> main_loop = std::make_shared<gtk::GlibMainLoop>();
  std::shared_ptr<PortalBus> bus = must(PortalBus::open(PortalDesktop::kAppId));
  const std::filesystem::path token_file = desktop.home() / "remote-desktop-token";
};

TEST_P(RemoteKeyboardAndClipboard, PastesIntoTheFocusedEditorAndPutsTheUsersClipboardBack) {
  tq_portal_rig::WaylandEditor editor("Mine.");
  const auto session = new_session();
  const auto keys = make_remote_key_sender(session, nullptr);
  const auto clipboard = new_clipboard(session);
  // The desktop tells only of changes after the session starts.
  ASSERT_TRUE(session->get());
  EXPECT_TRUE(clipboard->save().empty());
  // The editor's own copy, as the user's, in two forms.
  editor.copy();
  ASSERT_TRUE(tq_test::eventually([&] { return !clipboard->save().empty(); }));
  const auto saved = clipboard->save();

  const auto before = clipboard->change_count();
  ASSERT_TRUE(clipboard->set_text(" dictated ✓ "));
  EXPECT_NE(clipboard->change_count(), before);
  ASSERT_TRUE(keys->send(kPaste));
  EXPECT_THAT(editor.await_text_containing("dictated ✓"), HasSubstr("dictated ✓"));

  clipboard->restore(saved);
  ASSERT_TRUE(keys->send(kPaste));
  static_cast<void>(tq_test::eventually([&] { return count_of(editor.text(), "Mine.") == 2; }));
  EXPECT_EQ(count_of(editor.text(), "Mine."), 2u) << editor.text();
  EXPECT_EQ(desktop.focused_text(), editor.text());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_GE(saved.front().payloads.size(), 2u);
}

// Any program on the session bus may send a signal in the portals' name, in any form. One that said that Quelvo's own
// session holds the clipboard would have the user's clipboard go unsaved, and so be lost at the restore.
TEST_P(RemoteKeyboardAndClipboard, ClipboardSignalsThatThePortalsDidNotSendAreIgnored) {
  tq_portal_rig::WaylandEditor editor("Mine.");
  const auto session = new_session();
  const auto clipboard = new_clipboard(session);
  ASSERT_TRUE(session->get());
  editor.copy();
  ASSERT_TRUE(tq_test::eventually([&] { return !clipboard->save().empty(); }));
  Forger forger(bus->connection());
  const auto sessions = forger.objects_of_target();
  ASSERT_FALSE(sessions.empty());

  constexpr const char* kClipboard = "org.freedesktop.portal.Clipboard";
  for (const char* signal : {"SelectionOwnerChanged", "SelectionTransfer"})
    forger.emit(kClipboard, signal, g_variant_new("(s)", "x"));
  for (const auto& path : sessions) {
    forger.emit(kClipboard, "SelectionOwnerChanged",
                g_variant_new_parsed("(%o, {'session_is_owner': <true>})", path.c_str()));
  }
  forger.await_delivery();
  const auto saved = clipboard->save();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_GE(saved.front().payloads.size(), 2u);
}

TEST_P(RemoteKeyboardAndClipboard, APasteRightAfterTheStartWaitsForTheSessionToOpen) {
  tq_portal_rig::WaylandEditor editor;
  const auto session = new_session();
  // As the back end does at its start; a desktop takes a while to answer.
  session->start_meanwhile();
  ASSERT_TRUE(new_clipboard(session)->set_text("at once"));
  ASSERT_TRUE(make_remote_key_sender(session, nullptr)->send(kPaste));
  EXPECT_EQ(editor.await_text_containing("at once"), "at once");
}

TEST_P(RemoteKeyboardAndClipboard, AsksTheUserOnceAndKeepsTheAnswerForTheNextStart) {
  std::filesystem::remove(token_file);
  auto first = std::async(std::launch::async, [&] { return RemoteKeyboard::start(bus, {.token_file = token_file}); });
  // The desktop's question, answered as a user would.
  const bool gnome = GetParam() == Compositor::Gnome;
  const std::string dialog = gnome ? "xdg-desktop-portal-gnome" : "xdg-desktop-portal-kde";
  const std::string allow = gnome ? "Share" : "Approve";
  if (gnome) desktop.activate(dialog, "Allow Remote Interaction", "switch");
  desktop.activate(dialog, allow);
  // A click that comes while the dialog is still settling may be lost, as a user's would.
  for (int again = 0; again < 3 && first.wait_for(10s) != std::future_status::ready; ++again)
    static_cast<void>(desktop.try_activate(dialog, allow));
  const auto session = must(first.get());
  EXPECT_TRUE(session->has_clipboard());
  EXPECT_THAT(tq_base::read_file(token_file).value_or(""), testing::Not(testing::IsEmpty()));

  EXPECT_TRUE(RemoteKeyboard::start(bus, options()).has_value());
}

// The portal tells of a request for our text at once, but answers our write for it only when it gets to it. The user's
// clipboard, often a password copied for a prompt, was once put back meanwhile and sent in place of the dictation.
TEST_P(RemoteKeyboardAndClipboard, ATransferAskedForBeforeTheRestoreGetsTheDictationHoweverLateThePortalAnswers) {
  const auto session = new_session();
  const auto clipboard = new_clipboard(session);
  ASSERT_TRUE(session->get());
  // Another application that pastes, in a form that the desktop's own clipboard keeper never asks for. On the same
  // bus: a session on another would close ours as left over.
  must(tq_base::replace_file(desktop.home() / "reader-token", desktop.allow_remote_desktop("reader")));
  const auto reader =
      must(RemoteKeyboard::start(bus, {.token_file = desktop.home() / "reader-token", .time_limit = 20s}));
  std::vector<SavedPasteboardItem::Payload> users;
  for (const char* form : {"text/plain;charset=utf-8", "TEXT"}) users.push_back({form, "hunter2"});

  ASSERT_TRUE(clipboard->set_text("dictated"));
  // The desktop takes the offer in a moment, on KDE only after its compositor has answered; a form asked for before
  // then is never answered at all.
  ASSERT_TRUE(tq_test::eventually([&] {
    const auto forms = reader->others_forms();
    return forms && std::ranges::contains(*forms, "TEXT");
  }));
  clipboard->expect_paste();
  const std::uint64_t dictation_offered = clipboard->change_count();
  PortalHeldAtTransfer held(*bus, "TEXT");
  auto pasted = std::async(std::launch::async,
                           [&] { return reader->read("TEXT", std::chrono::steady_clock::now() + 60s, 1 << 20); });
  ASSERT_TRUE(held.await_our_write());
  auto restored = std::async(std::launch::async, [&] { clipboard->restore({SavedPasteboardItem{users}}); });
  EXPECT_TRUE(tq_test::eventually([&] { return clipboard->change_count() != dictation_offered; }));
  held.release();
  EXPECT_EQ(pasted.get().value_or("(nothing)"), "dictated");
  restored.get();
  EXPECT_FALSE(held.offered_before_the_write_was_answered());
}

TEST_P(RemoteKeyboardAndClipboard, TypesPlainTextAndRefusesWhatTheLayoutMayLack) {
  tq_portal_rig::WaylandEditor editor;
  const auto keys = make_remote_key_sender(new_session(), nullptr);
  EXPECT_FALSE(keys->type(U"not Ünïcode"));
  ASSERT_TRUE(keys->type(U"Typed: 'a+b' ~ {x}"));
  EXPECT_EQ(editor.await_text_containing("Typed: 'a+b' ~ {x}"), "Typed: 'a+b' ~ {x}");
}

INSTANTIATE_TEST_SUITE_P(Desktops, RemoteKeyboardAndClipboard, testing::Values(Compositor::Gnome, Compositor::Kde),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tq_platform::portal
