#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "portal/portal_bus.hpp"

namespace tq_platform::portal {

/// The desktop's portals while they run, over a bus of our own that has our application id registered.
struct Portals {
  std::shared_ptr<PortalBus> bus;
  /// 0 where they lack that portal.
  std::uint32_t shortcuts_version = 0;
  std::uint32_t remote_desktop_version = 0;
};

/// Follows the desktop's portals, which may start long after us, as on a slow login, and may be restarted, as may their
/// back ends. Asks the bus to start them, and never waits for them on the main thread: each time they come, and each
/// time a back end of theirs ends, a bus to them is opened on a thread of its own. Safe from any thread.
class PortalWatch {
 public:
  /// Main thread only, whose main context then tells of the portals. They know us by `app_id`.
  static std::shared_ptr<PortalWatch> start(std::string app_id);
  ~PortalWatch();

  /// The portals that run now; null while none do. While that is not yet known, at the start and while a bus to new
  /// portals opens, it waits at most `wait` for the answer, but never on the main thread, which brings it.
  std::shared_ptr<const Portals> current(std::chrono::milliseconds wait = {}) const;

  /// `handler` gets the portals, or null, on the main thread each time they change, for as long as the watch lives.
  void follow(std::function<void(const std::shared_ptr<const Portals>&)> handler);

  struct State;
  explicit PortalWatch(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  const std::shared_ptr<State> state_;
  unsigned watch_id_ = 0;
  Ref<GDBusConnection> bus_;
  unsigned back_ends_id_ = 0;
};

}  // namespace tq_platform::portal
