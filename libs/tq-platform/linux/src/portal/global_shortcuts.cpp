#include "portal/global_shortcuts.hpp"

#include <atomic>
#include <format>
#include <optional>
#include <vector>

#include "portal/leftover_sessions.hpp"
#include "portal/trigger.hpp"
#include "tq_base/guarded.hpp"

namespace tq_platform::portal {
namespace {

/// One for each chord: the desktops keep the keys that they first gave a shortcut, whatever trigger is asked for later,
/// so a chord that the user changed in Quelvo would never take effect. The desktop then asks the user about the new
/// one.
std::string shortcut_id_of(std::string_view trigger) {
  std::string id = "dictation-";
  for (const char letter : trigger) id += letter == '+' ? '-' : letter;
  return id;
}

GVariant* options_with_token(const char* handle_token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(handle_token));
  return g_variant_builder_end(&options);
}

/// What the desktop says our shortcut is bound to, from an `a(sa{sv})` list; null when it is not in the list.
std::optional<std::string> trigger_in(GVariant* shortcuts, std::string_view shortcut_id) {
  GVariantIter iter;
  g_variant_iter_init(&iter, shortcuts);
  const char* id = nullptr;
  GVariant* properties = nullptr;
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
    const Variant owned(properties);
    if (std::string_view(id) != shortcut_id) continue;
    const char* description = nullptr;
    return g_variant_lookup(properties, "trigger_description", "&s", &description) ? description : "";
  }
  return std::nullopt;
}

std::optional<std::string> session_handle_in(GVariant* results) {
  const char* handle = nullptr;
  if (g_variant_lookup(results, "session_handle", "&s", &handle) ||
      g_variant_lookup(results, "session_handle", "&o", &handle))
    return handle;
  return std::nullopt;
}

/// What the signals change, shared with their handlers, which may outlive the grab.
struct Shortcut {
  explicit Shortcut(std::function<void(ChordEdge)> handler) : on_edge(std::move(handler)) {}

  void move(ChordEdge edge) {
    // The desktop repeats the press while the chord is held.
    if (is_down.exchange(edge == ChordEdge::Pressed) == (edge == ChordEdge::Pressed)) return;
    on_edge(edge);
  }

  const std::function<void(ChordEdge)> on_edge;
  std::atomic<bool> is_down = false;
  tq_base::Guarded<std::string> trigger;
};

class PortalShortcut final : public ChordGrab {
 public:
  PortalShortcut(std::shared_ptr<PortalBus> bus, std::string session, std::string id,
                 std::shared_ptr<Shortcut> shortcut)
      : bus_(std::move(bus)), session_(std::move(session)), shortcut_(std::move(shortcut)) {
    const auto follow = [this](const char* signal, const char* type, auto on_signal) {
      subscriptions_.push_back(bus_->subscribe(kGlobalShortcuts, signal, type, on_signal));
    };
    const auto ours = [session = session_](GVariant* parameters, const char** id) {
      const char* from = nullptr;
      g_variant_get_child(parameters, 0, "&o", &from);
      g_variant_get_child(parameters, 1, "&s", id);
      return session == from;
    };
    const auto edge = [ours, id, shortcut = shortcut_](ChordEdge edge) {
      return [ours, id, shortcut, edge](GVariant* parameters) {
        const char* signalled = nullptr;
        if (ours(parameters, &signalled) && signalled == id) shortcut->move(edge);
      };
    };
    follow("Activated", "(osta{sv})", edge(ChordEdge::Pressed));
    follow("Deactivated", "(osta{sv})", edge(ChordEdge::Released));
    follow("ShortcutsChanged", "(oa(sa{sv}))", [session = session_, id, shortcut = shortcut_](GVariant* parameters) {
      const char* from = nullptr;
      GVariant* list = nullptr;
      g_variant_get(parameters, "(&o@a(sa{sv}))", &from, &list);
      const Variant shortcuts(list);
      if (session != from) return;
      if (auto trigger = trigger_in(shortcuts.get(), id)) shortcut->trigger.replace(std::move(*trigger));
    });
  }

  ~PortalShortcut() override {
    subscriptions_.clear();
    // Not waited for: the grab may go on the main thread.
    g_dbus_connection_call(bus_->connection(), "org.freedesktop.portal.Desktop", session_.c_str(),
                           "org.freedesktop.portal.Session", "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, nullptr, nullptr);
  }

  std::string assigned_trigger() const override { return readable_trigger(shortcut_->trigger.copy()); }

 private:
  const std::shared_ptr<PortalBus> bus_;
  const std::string session_;
  const std::shared_ptr<Shortcut> shortcut_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace

tq_base::Result<std::unique_ptr<ChordGrab>, GrabFailure> bind_portal_shortcut(std::shared_ptr<PortalBus> bus,
                                                                              Chord chord,
                                                                              std::function<void(ChordEdge)> handler,
                                                                              std::chrono::milliseconds time_limit,
                                                                              const ParentWindow& parent_window) {
  const auto preferred = trigger_of(chord);
  if (!preferred) return std::unexpected(GrabFailure{"the desktop can't bind that key"});
  const auto declined = [](std::string reason) {
    return std::unexpected(GrabFailure{std::move(reason), GrabFailure::Kind::DesktopDeclined});
  };

  // Else GNOME keeps the keys for the session that portals which have since ended made for us.
  auto& leftovers = LeftoverSessions::of_process();
  leftovers.close_leftovers(*bus);
  const std::string session_token = PortalBus::new_token();
  const auto created = bus->request(
      kGlobalShortcuts, "CreateSession",
      [&](const char* token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token));
        g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
        return g_variant_new("(@a{sv})", g_variant_builder_end(&options));
      },
      time_limit);
  if (!created) return declined("the desktop gave no shortcut session: " + created.error());
  auto session = session_handle_in(created->get());
  if (!session) return declined("the desktop gave no shortcut session");
  leftovers.remember(*session, bus);

  // Following the signals before binding, so that a press right after is not lost.
  const auto shortcut = std::make_shared<Shortcut>(std::move(handler));
  const std::string id = shortcut_id_of(*preferred);
  auto grab = std::make_unique<PortalShortcut>(bus, *session, id, shortcut);
  const auto asking = turn_to_ask_the_user();
  const std::string parent = parent_window ? parent_window() : "";
  const auto bound = bus->request(
      kGlobalShortcuts, "BindShortcuts",
      [&](const char* token) {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string("Dictate"));
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(preferred->c_str()));
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&shortcuts, "(s@a{sv})", id.c_str(), g_variant_builder_end(&properties));
        return g_variant_new("(o@a(sa{sv})s@a{sv})", session->c_str(), g_variant_builder_end(&shortcuts),
                             parent.c_str(), options_with_token(token));
      },
      time_limit);
  if (!bound) return declined(std::format("the desktop did not bind it: {}", bound.error()));
  Variant shortcuts(g_variant_lookup_value(bound->get(), "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
  auto trigger = shortcuts ? trigger_in(shortcuts.get(), id) : std::nullopt;
  if (!trigger) return declined("the desktop did not give it to Quelvo");
  // KDE answers so once the user has refused it, without asking again.
  if (trigger->empty()) return declined("the desktop gave it no keys: choose them in its shortcut settings");
  shortcut->trigger.replace(std::move(*trigger));
  return grab;
}

}  // namespace tq_platform::portal
