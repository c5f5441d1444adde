#include "portal/portal_watch.hpp"

#include <thread>

#include "portal/global_shortcuts.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/log.hpp"

namespace tq_platform::portal {

using Follower = std::function<void(const std::shared_ptr<const Portals>&)>;

struct PortalWatch::State {
  explicit State(std::string id) : app_id(std::move(id)) {}

  /// Main thread only: tells the followers of the portals as they are now, unless they have heard of them already.
  void announce() {
    std::shared_ptr<const Portals> now;
    {
      const std::lock_guard lock(mutex);
      if (portals == announced) return;
      now = announced = portals;
    }
    for (const auto& follower : followers.copy()) follower(now);
  }

  const std::string app_id;
  const std::thread::id main_thread = std::this_thread::get_id();
  tq_base::Guarded<std::vector<Follower>> followers;

  std::mutex mutex;
  std::condition_variable settled_changed;
  /// Whether `portals` is known: false from the start, and from each coming of the portals until the bus to them
  /// opened.
  bool settled = false;
  /// Moves at each coming and going, so that a bus opened to portals that have gone meanwhile is dropped.
  std::uint64_t generation = 0;
  std::shared_ptr<const Portals> portals;
  /// The last that the followers were given.
  std::shared_ptr<const Portals> announced;
};

namespace {

using State = PortalWatch::State;

State& state_of(gpointer data) { return **static_cast<std::shared_ptr<State>*>(data); }

void open_portals(const std::shared_ptr<State>& state, std::uint64_t generation) {
  std::shared_ptr<Portals> portals;
  if (auto bus = PortalBus::open(state->app_id)) {
    portals = std::make_shared<Portals>(
        Portals{.bus = *bus,
                .shortcuts_version = (*bus)->version(kGlobalShortcuts),
                .remote_desktop_version = (*bus)->version("org.freedesktop.portal.RemoteDesktop")});
  } else {
    tq_base::log::info("tq_platform::portal", "no desktop portals", {{"reason", bus.error()}});
  }
  {
    const std::lock_guard lock(state->mutex);
    if (state->generation != generation) return;
    state->portals = std::move(portals);
    state->settled = true;
  }
  state->settled_changed.notify_all();
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        state_of(data).announce();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<State>(state), [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
}

/// Main thread only.
void open_new_portals(const std::shared_ptr<State>& state) {
  std::uint64_t generation = 0;
  {
    const std::lock_guard lock(state->mutex);
    generation = ++state->generation;
    state->settled = false;
    // A new owner is a new process, which knows none of our sessions.
    state->portals = nullptr;
  }
  state->announce();
  std::thread([state, generation] { open_portals(state, generation); }).detach();
}

void on_appeared(GDBusConnection*, const char*, const char*, gpointer data) {
  open_new_portals(*static_cast<std::shared_ptr<State>*>(data));
}

/// A back end of the portals that ends takes our sessions with it, and the portals tell nobody: GNOME's then never
/// tells of our shortcut again. So the portals count as new, and everything is made again in them.
void on_back_end_owner_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                               GVariant* parameters, gpointer data) {
  const auto& state = *static_cast<std::shared_ptr<State>*>(data);
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
  if (*old_owner == '\0') return;
  {
    // Without portals, their coming is told of anyway.
    const std::lock_guard lock(state->mutex);
    if (state->settled && !state->portals) return;
  }
  tq_base::log::info("tq_platform::portal", "a back end of the desktop's portals ended: starting again with them",
                     {{"back_end", name}});
  open_new_portals(state);
}

void on_vanished(GDBusConnection*, const char*, gpointer data) {
  State& state = state_of(data);
  tq_base::log::info("tq_platform::portal", "no desktop portals running: waiting for them");
  {
    const std::lock_guard lock(state.mutex);
    ++state.generation;
    state.settled = true;
    state.portals = nullptr;
  }
  state.settled_changed.notify_all();
  state.announce();
}

}  // namespace

std::shared_ptr<PortalWatch> PortalWatch::start(std::string app_id) {
  auto state = std::make_shared<State>(std::move(app_id));
  auto watch = std::make_shared<PortalWatch>(state);
  // Started too, since a login may not have yet.
  watch->watch_id_ =
      g_bus_watch_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
                       on_appeared, on_vanished, new std::shared_ptr<State>(state),
                       [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
  watch->bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (watch->bus_) {
    watch->back_ends_id_ = g_dbus_connection_signal_subscribe(
        watch->bus_.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        "org.freedesktop.impl.portal.desktop", G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE, on_back_end_owner_changed,
        new std::shared_ptr<State>(std::move(state)),
        [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
  }
  return watch;
}

PortalWatch::~PortalWatch() {
  if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
  if (back_ends_id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), back_ends_id_);
}

std::shared_ptr<const Portals> PortalWatch::current(std::chrono::milliseconds wait) const {
  std::unique_lock lock(state_->mutex);
  if (std::this_thread::get_id() != state_->main_thread)
    state_->settled_changed.wait_for(lock, wait, [this] { return state_->settled; });
  return state_->portals;
}

void PortalWatch::follow(Follower handler) { state_->followers.lock()->push_back(std::move(handler)); }

}  // namespace tq_platform::portal
