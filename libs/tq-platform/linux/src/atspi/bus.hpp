#pragma once

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glib_handles.hpp"

// AT-SPI is spoken through GDBus, with only the constants of its client library. That library keeps one connection for
// the process, which GTK already uses on the main thread; it is not thread-safe, and aborts when there is no bus.
namespace tq_platform::atspi {

struct Address {
  std::string peer;
  std::string path;

  auto operator<=>(const Address&) const = default;
};

/// A run of requests on one thread. After one has timed out the rest fail at once, so a frozen application costs one
/// time limit, and no text is read from a field whose role could not be.
class Conversation {
 public:
  Conversation(GDBusConnection* bus, std::chrono::milliseconds time_limit)
      : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), time_limit_(time_limit) {}

  /// Takes over `arguments`, which may be null. Null unless a reply of that type came.
  Variant call(const Address& object, const char* interface, const char* method, GVariant* arguments,
               const char* reply_type);
  Variant property(const Address& object, const char* interface, const char* name, const char* type);
  std::optional<std::int32_t> process_of(const std::string& peer);

  bool has_timed_out() const { return timed_out_; }
  void set_time_limit(std::chrono::milliseconds time_limit) { time_limit_ = time_limit; }

 private:
  const Ref<GDBusConnection> bus_;
  std::chrono::milliseconds time_limit_;
  bool timed_out_ = false;
};

inline const Address bus_daemon{"org.freedesktop.DBus", "/org/freedesktop/DBus"};

/// A connection of our own to the accessibility bus, or null.
Ref<GDBusConnection> connect(std::chrono::milliseconds time_limit);

}  // namespace tq_platform::atspi
