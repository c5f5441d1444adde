#include "portal/leftover_sessions.hpp"

#include <algorithm>

#include "tq_base/log.hpp"

namespace tq_platform::portal {
namespace {

/// Where the desktops' back ends of the portals are on the bus, each under a name of its own.
constexpr std::string_view kBackEndPrefix = "org.freedesktop.impl.portal.desktop.";
/// A back end answers at once; one that hangs must not hold up the new session for long.
constexpr int kCloseTimeoutMs = 3'000;

std::vector<std::string> running_back_ends(GDBusConnection* connection) {
  GError* error = nullptr;
  const Variant names(g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
  if (!names) {
    tq_base::log::warn("tq_platform::portal", "could not list the portals' back ends",
                       {{"reason", take_message(error)}});
    return {};
  }
  std::vector<std::string> back_ends;
  GVariantIter* iter = nullptr;
  g_variant_get(names.get(), "(as)", &iter);
  const char* name = nullptr;
  while (g_variant_iter_next(iter, "&s", &name))
    if (std::string_view(name).starts_with(kBackEndPrefix)) back_ends.emplace_back(name);
  g_variant_iter_free(iter);
  return back_ends;
}

void close_in(GDBusConnection* connection, const std::string& back_end, const std::string& handle) {
  GError* error = nullptr;
  const Variant closed(g_dbus_connection_call_sync(connection, back_end.c_str(), handle.c_str(),
                                                   "org.freedesktop.impl.portal.Session", "Close", nullptr, nullptr,
                                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, kCloseTimeoutMs, nullptr, &error));
  if (closed) {
    tq_base::log::info("tq_platform::portal", "closed a session that ended portals left behind",
                       {{"back_end", back_end}, {"session", handle}});
    return;
  }
  // The usual answer: this back end never had it, or the portals closed it before they ended.
  const bool had_none = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
  const std::string reason = take_message(error);
  if (!had_none)
    tq_base::log::warn("tq_platform::portal", "could not close a session that ended portals left behind",
                       {{"back_end", back_end}, {"session", handle}, {"reason", reason}});
}

}  // namespace

LeftoverSessions& LeftoverSessions::of_process() {
  static LeftoverSessions sessions;
  return sessions;
}

void LeftoverSessions::remember(std::string handle, const std::shared_ptr<PortalBus>& bus) {
  made_.lock()->push_back({.handle = std::move(handle), .bus = bus});
}

void LeftoverSessions::close_leftovers(const PortalBus& bus) {
  const std::lock_guard closing(closing_);
  std::vector<std::string> leftovers;
  {
    const auto made = made_.lock();
    const auto ended = std::ranges::remove_if(*made, [&](const Made& session) {
      if (session.bus.lock().get() == &bus) return false;
      leftovers.push_back(session.handle);
      return true;
    });
    made->erase(ended.begin(), ended.end());
  }
  if (leftovers.empty()) return;
  for (const auto& back_end : running_back_ends(bus.connection()))
    for (const auto& handle : leftovers) close_in(bus.connection(), back_end, handle);
}

}  // namespace tq_platform::portal
