#include "portal/portal_bus.hpp"

#include <algorithm>
#include <atomic>
#include <format>
#include <memory>

#include "tq_base/log.hpp"

namespace tq_platform::portal {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
/// Answers that mean "now", from a portal that has to start first.
constexpr int kCallTimeoutMs = 25'000;

enum Response : std::uint32_t { Success = 0, Cancelled = 1 };
constexpr std::string_view kRefused = "it was refused";

struct PendingResponse {
  bool answered = false;
  std::uint32_t code = 0;
  Variant results;
};

/// Signals then come to this thread's own context, which only the waiting call iterates.
class PrivateContext {
 public:
  PrivateContext() { g_main_context_push_thread_default(context_); }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_ = g_main_context_new();
};

/// Read in any other form, a body gives nonsense or ends the process.
bool is_of_type(GVariant* parameters, const char* type, const char* signal) {
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE(type))) return true;
  tq_base::log::warn("tq_platform::portal", "a portal signal of another form was ignored",
                     {{"signal", signal}, {"form", g_variant_get_type_string(parameters)}});
  return false;
}

std::string request_path(GDBusConnection* connection, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(connection) + 1;
  std::ranges::replace(sender, '.', '_');
  return std::format("/org/freedesktop/portal/desktop/request/{}/{}", sender, token);
}

}  // namespace

std::unique_lock<std::mutex> turn_to_ask_the_user() {
  static std::mutex asking;
  return std::unique_lock(asking);
}

bool was_refused(std::string_view reason) { return reason.starts_with(kRefused); }

std::string take_message(GError* error) {
  if (!error) return "no reason given";
  GlibText remote(g_dbus_error_get_remote_error(error));
  g_dbus_error_strip_remote_error(error);
  std::string message = error->message;
  g_error_free(error);
  return message;
}

Subscription::~Subscription() {
  if (connection_) g_dbus_connection_signal_unsubscribe(connection_.get(), id_);
}

tq_base::Result<std::shared_ptr<PortalBus>, std::string> PortalBus::open(std::string_view app_id) {
  GError* error = nullptr;
  const GlibText address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!address) return std::unexpected("no session bus: " + take_message(error));
  Ref<GDBusConnection> connection(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error));
  if (!connection) return std::unexpected("no session bus: " + take_message(error));
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  Variant registered(g_dbus_connection_call_sync(
      connection.get(), kPortalName, kPortalPath, "org.freedesktop.host.portal.Registry", "Register",
      g_variant_new("(s@a{sv})", std::string(app_id).c_str(), g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
      nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error));
  if (!registered)
    return std::unexpected(std::format("the desktop did not accept '{}': {}", app_id, take_message(error)));
  // Asked once they run, as the registration has made them.
  const Variant owner(g_dbus_connection_call_sync(connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetNameOwner",
                                                  g_variant_new("(s)", kPortalName), G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error));
  if (!owner) return std::unexpected("the desktop's portals ended: " + take_message(error));
  const char* unique_name = nullptr;
  g_variant_get(owner.get(), "(&s)", &unique_name);
  return std::make_shared<PortalBus>(std::move(connection), unique_name);
}

std::uint32_t PortalBus::version(const char* interface) const {
  const auto reply = call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, "version"));
  if (!reply) return 0;
  GVariant* boxed = nullptr;
  g_variant_get(reply->get(), "(v)", &boxed);
  const Variant value(boxed);
  return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value.get()) : 0;
}

Reply PortalBus::call(const char* interface, const char* method, GVariant* parameters, GUnixFDList* fds,
                      Ref<GUnixFDList>* fds_out) const {
  GError* error = nullptr;
  GUnixFDList* returned_fds = nullptr;
  Variant reply(g_dbus_connection_call_with_unix_fd_list_sync(
      connection_.get(), kPortalName, kPortalPath, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, fds, fds_out ? &returned_fds : nullptr, nullptr, &error));
  if (fds_out) fds_out->reset(returned_fds);
  if (!reply) return std::unexpected(take_message(error));
  return reply;
}

Reply PortalBus::request(const char* interface, const char* method,
                         const std::function<GVariant*(const char* handle_token)>& parameters,
                         std::chrono::milliseconds time_limit) const {
  const std::string token = new_token();
  const std::string path = request_path(connection_.get(), token);
  PendingResponse pending;
  const PrivateContext context;
  // Before the call, since the response may come before its reply.
  const Subscription response(Ref<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(connection_.get()))),
                              g_dbus_connection_signal_subscribe(
                                  connection_.get(), owner_.c_str(), "org.freedesktop.portal.Request", "Response",
                                  path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                  [](GDBusConnection*, const char*, const char*, const char*, const char*,
                                     GVariant* parameters, gpointer data) {
                                    if (!is_of_type(parameters, "(ua{sv})", "Response")) return;
                                    auto& answer = *static_cast<PendingResponse*>(data);
                                    GVariant* results = nullptr;
                                    g_variant_get(parameters, "(u@a{sv})", &answer.code, &results);
                                    answer.results.reset(results);
                                    answer.answered = true;
                                  },
                                  &pending, nullptr));
  TQ_TRY(const Variant handle, call(interface, method, parameters(token.c_str())));

  bool timed_out = false;
  GSource* timer = g_timeout_source_new(static_cast<unsigned>(time_limit.count()));
  g_source_set_callback(
      timer,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out, nullptr);
  g_source_attach(timer, context.get());
  while (!pending.answered && !timed_out) g_main_context_iteration(context.get(), TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);

  if (!pending.answered) {
    // Else a dialog that nobody answers stays open, and holds the keyboard.
    g_dbus_connection_call(connection_.get(), kPortalName, path.c_str(), "org.freedesktop.portal.Request", "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
    return std::unexpected("the desktop did not answer in time");
  }
  if (pending.code == Response::Cancelled) return std::unexpected(std::string(kRefused));
  // GNOME ends the question this way when the user cancels it.
  if (pending.code != Response::Success)
    return std::unexpected(std::format("{}, or the desktop could not do it", kRefused));
  return std::move(pending.results);
}

Subscription PortalBus::subscribe(const char* interface, const char* signal, const char* type,
                                  std::function<void(GVariant*)> handler) const {
  struct Handler {
    std::string type;
    std::function<void(GVariant*)> handle;
  };
  // By the unique name, not the portals' well-known one: GDBus would deliver only once it had looked up the owner of
  // that, in a context that nobody may run.
  const unsigned id = g_dbus_connection_signal_subscribe(
      connection_.get(), owner_.c_str(), interface, signal, kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char* signal, GVariant* parameters,
         gpointer data) {
        const auto& handler = *static_cast<Handler*>(data);
        if (is_of_type(parameters, handler.type.c_str(), signal)) handler.handle(parameters);
      },
      new Handler{type, std::move(handler)}, [](gpointer data) { delete static_cast<Handler*>(data); });
  return {Ref<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(connection_.get()))), id};
}

std::string PortalBus::new_token() {
  static std::atomic<unsigned> next = 0;
  return std::format("quelvo{}", next++);
}

}  // namespace tq_platform::portal
