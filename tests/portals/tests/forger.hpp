#pragma once

#include <gio/gio.h>

#include <algorithm>
#include <format>
#include <future>
#include <string>
#include <vector>

#include "tq_test/check.hpp"

namespace tq_platform::portal {

/// Another program on the session bus, which sends signals in the portals' name as it likes.
class Forger {
 public:
  /// `target` is the connection that it would fool, whose signals come on GLib's default context.
  explicit Forger(GDBusConnection* target)
      : target_(g_dbus_connection_get_unique_name(target)),
        bus_(tq_test::must(std::optional(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)))) {}
  ~Forger() { g_object_unref(bus_); }

  /// The paths of the target's sessions with the portals, or of its requests that wait for an answer: any program may
  /// look them up.
  std::vector<std::string> objects_of_target(std::string_view kind = "session") const {
    std::string sender = target_.substr(1);
    std::ranges::replace(sender, '.', '_');
    const std::string folder = std::format("/org/freedesktop/portal/desktop/{}/{}", kind, sender);
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.portal.Desktop", folder.c_str(),
                                                  "org.freedesktop.DBus.Introspectable", "Introspect", nullptr,
                                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    std::vector<std::string> paths;
    if (!reply) return paths;
    const char* xml = nullptr;
    g_variant_get(reply, "(&s)", &xml);
    if (GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr)) {
      for (GDBusNodeInfo** child = node->nodes; child && *child; ++child)
        paths.push_back(folder + "/" + (*child)->path);
      g_dbus_node_info_unref(node);
    }
    g_variant_unref(reply);
    return paths;
  }

  /// `parameters` may be floating.
  void emit(const char* interface, const char* signal, GVariant* parameters,
            const char* path = "/org/freedesktop/portal/desktop") {
    GError* error = nullptr;
    if (!g_dbus_connection_emit_signal(bus_, nullptr, path, interface, signal, parameters, &error))
      tq_test::abandon(error->message);
  }

  /// Returns once the target has had everything sent so far, and its main context has handled it.
  void await_delivery() const {
    // The bus keeps the order of one sender's messages to one receiver, and GDBus answers a ping after the signals
    // that came before it.
    GVariant* pong = g_dbus_connection_call_sync(bus_, target_.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping",
                                                 nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (pong) g_variant_unref(pong);
    std::promise<void> handled;
    g_idle_add_once([](gpointer done) { static_cast<std::promise<void>*>(done)->set_value(); }, &handled);
    handled.get_future().wait();
  }

 private:
  const std::string target_;
  GDBusConnection* const bus_;
};

}  // namespace tq_platform::portal
