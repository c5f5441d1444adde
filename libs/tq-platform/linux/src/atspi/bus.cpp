#include "atspi/bus.hpp"

#include "tq_base/environment.hpp"

namespace tq_platform::atspi {
namespace {

const Address accessibility_bus{"org.a11y.Bus", "/org/a11y/bus"};

/// Browsers, Electron and Qt build their trees only once the desktop says that something reads them.
void switch_accessibility_on(GDBusConnection* session, std::chrono::milliseconds time_limit) {
  Conversation talk(session, time_limit);
  const Variant enabled = talk.property(accessibility_bus, "org.a11y.Status", "IsEnabled", "b");
  if (enabled && g_variant_get_boolean(enabled.get())) return;
  talk.call(accessibility_bus, "org.freedesktop.DBus.Properties", "Set",
            g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), "()");
}

std::optional<std::string> find_address(std::chrono::milliseconds time_limit) {
  const Ref<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (session) switch_accessibility_on(session.get(), time_limit);
  if (auto given = tq_base::environment_variable("AT_SPI_BUS_ADDRESS"); given && !given->empty()) return given;
  if (!session) return std::nullopt;
  const Variant reply =
      Conversation(session.get(), time_limit).call(accessibility_bus, "org.a11y.Bus", "GetAddress", nullptr, "(s)");
  if (!reply) return std::nullopt;
  const gchar* address = nullptr;
  g_variant_get(reply.get(), "(&s)", &address);
  return address;
}

}  // namespace

Variant Conversation::call(const Address& object, const char* interface, const char* method, GVariant* arguments,
                           const char* reply_type) {
  const Variant owned_arguments(arguments ? g_variant_ref_sink(arguments) : nullptr);
  if (timed_out_ || !g_dbus_is_name(object.peer.c_str())) return nullptr;
  GError* error = nullptr;
  Variant reply(g_dbus_connection_call_sync(bus_.get(), object.peer.c_str(), object.path.c_str(), interface, method,
                                            arguments, G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE,
                                            static_cast<int>(time_limit_.count()), nullptr, &error));
  timed_out_ = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
  g_clear_error(&error);
  return reply;
}

Variant Conversation::property(const Address& object, const char* interface, const char* name, const char* type) {
  const Variant reply =
      call(object, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name), "(v)");
  if (!reply) return nullptr;
  GVariant* content = nullptr;
  g_variant_get(reply.get(), "(v)", &content);
  Variant value(content);
  return g_variant_is_of_type(content, G_VARIANT_TYPE(type)) ? std::move(value) : nullptr;
}

std::optional<std::int32_t> Conversation::process_of(const std::string& peer) {
  const Variant reply =
      call(bus_daemon, "org.freedesktop.DBus", "GetConnectionUnixProcessID", g_variant_new("(s)", peer.c_str()), "(u)");
  if (!reply) return std::nullopt;
  guint32 process = 0;
  g_variant_get(reply.get(), "(u)", &process);
  return static_cast<std::int32_t>(process);
}

Ref<GDBusConnection> connect(std::chrono::milliseconds time_limit) {
  const auto address = find_address(time_limit);
  if (!address) return nullptr;
  constexpr auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  return Ref<GDBusConnection>(
      g_dbus_connection_new_for_address_sync(address->c_str(), flags, nullptr, nullptr, nullptr));
}

}  // namespace tq_platform::atspi
