#include "portal/remote_desktop.hpp"

#include <gio/gunixfdlist.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <format>
#include <thread>

#include "portal/leftover_sessions.hpp"
#include "tq_base/files.hpp"
#include "tq_base/log.hpp"
#include "wayland/transfer.hpp"

namespace tq_platform::portal {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kClipboard = "org.freedesktop.portal.Clipboard";
constexpr std::uint32_t kKeyboardDevice = 1;
/// Kept until the user revokes it.
constexpr std::uint32_t kPersistUntilRevoked = 2;
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

class Vardict {
 public:
  Vardict() { g_variant_builder_init(&builder_, G_VARIANT_TYPE_VARDICT); }
  Vardict& add(const char* key, GVariant* value) {
    g_variant_builder_add(&builder_, "{sv}", key, value);
    return *this;
  }
  GVariant* end() { return g_variant_builder_end(&builder_); }

 private:
  GVariantBuilder builder_;
};

std::optional<std::string> read_token(const fs::path& file) {
  auto token = tq_base::read_file(file);
  if (!token || token->empty()) return std::nullopt;
  return std::move(*token);
}

void keep_token(const fs::path& file, const std::string& token) {
  std::error_code ignored;
  fs::create_directories(file.parent_path(), ignored);
  // A lost token only means that the user is asked again.
  if (!tq_base::replace_file(file, token))
    tq_base::log::warn("tq_platform::portal", "restore token not kept", {{"file", file.string()}});
}

}  // namespace

/// What the signals read and change. They may come after the keyboard has gone.
struct RemoteKeyboard::Shared {
  std::string session;
  std::atomic<bool> open = true;
  tq_base::Guarded<std::vector<SavedPasteboardItem::Payload>> offered;
  tq_base::Guarded<std::optional<std::vector<std::string>>> others_forms;
  std::atomic<std::uint64_t> fetches = 0;
  /// Our writes for transfers that the portals have yet to answer. GNOME's compositor drops the transfers still
  /// unanswered when we offer anew, and the portals may pass a later call of ours on before an earlier one.
  tq_base::Guarded<int> unanswered_writes;
  std::condition_variable_any write_answered;
};

namespace {

/// How long a reader of what we offer may take, and a new offer may wait for the transfers under way.
constexpr std::chrono::seconds kServeLimit{5};

/// `payload` is what was offered when the transfer was asked for: a restore may have replaced the offer since.
void serve(const PortalBus& bus, RemoteKeyboard::Shared& shared, std::optional<std::string> payload,
           std::uint32_t serial) {
  const std::string& session = shared.session;
  Ref<GUnixFDList> fds;
  const auto reply =
      bus.call(kClipboard, "SelectionWrite", g_variant_new("(ou)", session.c_str(), serial), nullptr, &fds);
  {
    auto unanswered = shared.unanswered_writes.lock();
    --*unanswered;
    shared.write_answered.notify_all();
  }
  bool written = false;
  if (reply && fds) {
    std::int32_t index = 0;
    g_variant_get(reply->get(), "(h)", &index);
    const tq_base::FileDescriptor to(g_unix_fd_list_get(fds.get(), index, nullptr));
    written =
        to.is_open() && payload && wayland::write_all(to, *payload, std::chrono::steady_clock::now() + kServeLimit);
  }
  static_cast<void>(
      bus.call(kClipboard, "SelectionWriteDone", g_variant_new("(oub)", session.c_str(), serial, written)));
}

std::optional<std::string> offered_form(const RemoteKeyboard::Shared& shared, std::string_view form) {
  const auto offered = shared.offered.lock();
  const auto found = std::ranges::find(*offered, form, &SavedPasteboardItem::Payload::type);
  if (found == offered->end()) return std::nullopt;
  return found->data;
}

}  // namespace

/// For the whole process, so that a new session's count never repeats an old one's.
static std::atomic<std::uint64_t> clipboard_changes = 0;

RemoteKeyboard::RemoteKeyboard(std::shared_ptr<PortalBus> bus, std::shared_ptr<Shared> shared, bool has_clipboard)
    : bus_(std::move(bus)), shared_(std::move(shared)), has_clipboard_(has_clipboard) {
  subscriptions_.push_back(
      bus_->subscribe(kClipboard, "SelectionTransfer", "(osu)", [bus = bus_, shared = shared_](GVariant* parameters) {
        const char* session = nullptr;
        const char* mime_type = nullptr;
        std::uint32_t serial = 0;
        g_variant_get(parameters, "(&o&su)", &session, &mime_type, &serial);
        if (shared->session != session) return;
        // Taken before the fetch is counted, which lets a restore replace the offer: the portal may answer the write
        // long after.
        auto payload = offered_form(*shared, mime_type);
        ++*shared->unanswered_writes.lock();
        ++shared->fetches;
        // Whoever pastes waits for this, so it is answered at once, but on a thread of its own: a reader may stall.
        std::thread([bus, shared, payload = std::move(payload), serial]() mutable {
          serve(*bus, *shared, std::move(payload), serial);
        }).detach();
      }));
  subscriptions_.push_back(
      bus_->subscribe(kClipboard, "SelectionOwnerChanged", "(oa{sv})", [shared = shared_](GVariant* parameters) {
        const char* session = nullptr;
        GVariant* options = nullptr;
        g_variant_get(parameters, "(&o@a{sv})", &session, &options);
        const Variant owned(options);
        if (shared->session != session) return;
        gboolean ours = FALSE;
        g_variant_lookup(options, "session_is_owner", "b", &ours);
        std::vector<std::string> forms;
        if (!ours) {
          GVariantIter* types = nullptr;
          const char* type = nullptr;
          if (g_variant_lookup(options, "mime_types", "as", &types)) {
            while (g_variant_iter_next(types, "&s", &type)) forms.emplace_back(type);
            g_variant_iter_free(types);
          }
          ++clipboard_changes;
        }
        shared->others_forms.replace(std::move(forms));
      }));
  // The session's own object says when the desktop or the user ends it.
  const unsigned closed = g_dbus_connection_signal_subscribe(
      bus_->connection(), bus_->owner().c_str(), "org.freedesktop.portal.Session", "Closed", shared_->session.c_str(),
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*, gpointer data) {
        static_cast<Shared*>(data)->open = false;
      },
      new std::shared_ptr<Shared>(shared_), [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
  subscriptions_.emplace_back(Ref<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus_->connection()))), closed);
}

tq_base::Result<std::unique_ptr<RemoteKeyboard>, RemoteKeyboard::StartFailure> RemoteKeyboard::start(
    std::shared_ptr<PortalBus> bus, const Options& options) {
  using Failure = StartFailure;
  if (bus->version(kRemoteDesktop) == 0) return std::unexpected(Failure{"the desktop offers no remote keyboard"});
  // A remote session that portals which have ended since left in the desktop's back end goes on there till closed.
  auto& leftovers = LeftoverSessions::of_process();
  leftovers.close_leftovers(*bus);
  const std::string session_token = PortalBus::new_token();
  const auto created = bus->request(
      kRemoteDesktop, "CreateSession",
      [&](const char* token) {
        return g_variant_new("(@a{sv})", Vardict()
                                             .add("handle_token", g_variant_new_string(token))
                                             .add("session_handle_token", g_variant_new_string(session_token.c_str()))
                                             .end());
      },
      options.time_limit);
  if (!created) return std::unexpected(Failure{created.error(), was_refused(created.error())});
  const char* handle = nullptr;
  if (!g_variant_lookup(created->get(), "session_handle", "&s", &handle) &&
      !g_variant_lookup(created->get(), "session_handle", "&o", &handle))
    return std::unexpected(Failure{"the desktop gave no remote session"});
  leftovers.remember(handle, bus);
  auto shared = std::make_shared<Shared>();
  shared->session = handle;
  const char* session = shared->session.c_str();
  const auto close_session = [&] {
    g_dbus_connection_call(bus->connection(), "org.freedesktop.portal.Desktop", session,
                           "org.freedesktop.portal.Session", "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, nullptr, nullptr);
  };

  const auto restore_token = read_token(options.token_file);
  const auto selected = bus->request(
      kRemoteDesktop, "SelectDevices",
      [&](const char* token) {
        Vardict devices;
        devices.add("handle_token", g_variant_new_string(token))
            .add("types", g_variant_new_uint32(kKeyboardDevice))
            .add("persist_mode", g_variant_new_uint32(kPersistUntilRevoked));
        if (restore_token) devices.add("restore_token", g_variant_new_string(restore_token->c_str()));
        return g_variant_new("(o@a{sv})", session, devices.end());
      },
      options.time_limit);
  if (!selected) {
    close_session();
    return std::unexpected(Failure{"the desktop gave no keyboard: " + selected.error(), was_refused(selected.error())});
  }
  // Asked for before the start, or the desktop gives none.
  const bool clipboard_asked =
      bus->version(kClipboard) > 0 &&
      bus->call(kClipboard, "RequestClipboard", g_variant_new("(o@a{sv})", session, Vardict().end())).has_value();

  auto asking = turn_to_ask_the_user();
  const std::string parent = options.parent_window ? options.parent_window() : "";
  const auto started = bus->request(
      kRemoteDesktop, "Start",
      [&](const char* token) {
        return g_variant_new("(os@a{sv})", session, parent.c_str(),
                             Vardict().add("handle_token", g_variant_new_string(token)).end());
      },
      options.time_limit);
  asking.unlock();
  if (!started) {
    close_session();
    return std::unexpected(
        Failure{"the desktop did not allow a remote keyboard: " + started.error(), was_refused(started.error())});
  }
  std::uint32_t devices = 0;
  gboolean clipboard_enabled = FALSE;
  const char* new_token = nullptr;
  g_variant_lookup(started->get(), "devices", "u", &devices);
  g_variant_lookup(started->get(), "clipboard_enabled", "b", &clipboard_enabled);
  if (g_variant_lookup(started->get(), "restore_token", "&s", &new_token)) keep_token(options.token_file, new_token);
  if (!(devices & kKeyboardDevice)) {
    close_session();
    return std::unexpected(Failure{"the desktop did not allow the keyboard", /*refused=*/true});
  }
  return std::make_unique<RemoteKeyboard>(std::move(bus), std::move(shared), clipboard_asked && clipboard_enabled);
}

RemoteKeyboard::~RemoteKeyboard() {
  subscriptions_.clear();
  g_dbus_connection_call(bus_->connection(), "org.freedesktop.portal.Desktop", shared_->session.c_str(),
                         "org.freedesktop.portal.Session", "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, nullptr, nullptr);
}

bool RemoteKeyboard::is_open() const { return shared_->open; }

bool RemoteKeyboard::notify(const char* method, int code, bool down) {
  if (!is_open()) return false;
  return bus_
      ->call(kRemoteDesktop, method,
             g_variant_new("(o@a{sv}iu)", shared_->session.c_str(), Vardict().end(), code, down ? 1U : 0U))
      .has_value();
}

bool RemoteKeyboard::press_key(unsigned kernel_key, bool down) {
  return notify("NotifyKeyboardKeycode", static_cast<int>(kernel_key), down);
}

bool RemoteKeyboard::tap_symbol(unsigned keysym) {
  return notify("NotifyKeyboardKeysym", static_cast<int>(keysym), true) &&
         notify("NotifyKeyboardKeysym", static_cast<int>(keysym), false);
}

bool RemoteKeyboard::offer_text(std::string text) {
  std::vector<SavedPasteboardItem::Payload> forms;
  for (const char* type : kTextTypes) forms.push_back({type, text});
  return offer(std::move(forms));
}

bool RemoteKeyboard::offer(std::vector<SavedPasteboardItem::Payload> forms) {
  if (!has_clipboard_ || !is_open()) return false;
  GVariantBuilder types;
  g_variant_builder_init(&types, G_VARIANT_TYPE_STRING_ARRAY);
  for (const auto& form : forms) g_variant_builder_add(&types, "s", form.type.c_str());
  shared_->offered.replace(std::move(forms));
  ++clipboard_changes;
  {
    auto unanswered = shared_->unanswered_writes.lock();
    shared_->write_answered.wait_for(unanswered, kServeLimit, [&] { return *unanswered == 0; });
  }
  return bus_
      ->call(kClipboard, "SetSelection",
             g_variant_new("(o@a{sv})", shared_->session.c_str(),
                           Vardict().add("mime_types", g_variant_builder_end(&types)).end()))
      .has_value();
}

std::optional<std::vector<std::string>> RemoteKeyboard::others_forms() const { return shared_->others_forms.copy(); }

std::uint64_t RemoteKeyboard::change_count() const { return clipboard_changes; }

std::uint64_t RemoteKeyboard::fetch_count() const { return shared_->fetches; }

tq_base::Result<std::string, Unread> RemoteKeyboard::read(const std::string& form, Deadline deadline,
                                                          std::size_t byte_limit) {
  if (!has_clipboard_ || !is_open()) return std::unexpected(Unread::Refused);
  Ref<GUnixFDList> fds;
  const auto reply = bus_->call(kClipboard, "SelectionRead",
                                g_variant_new("(os)", shared_->session.c_str(), form.c_str()), nullptr, &fds);
  if (!reply || !fds) return std::unexpected(Unread::Refused);
  std::int32_t index = 0;
  g_variant_get(reply->get(), "(h)", &index);
  const tq_base::FileDescriptor from(g_unix_fd_list_get(fds.get(), index, nullptr));
  if (!from.is_open()) return std::unexpected(Unread::Refused);
  // The owner writes at its own pace, and may never finish.
  return wayland::read_to_end(from, deadline, byte_limit);
}

fs::path RemoteKeyboard::default_token_file(std::string_view app_id) {
  return fs::path(g_get_user_state_dir()) / app_id / "remote-desktop-token";
}

}  // namespace tq_platform::portal
