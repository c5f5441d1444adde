#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "portal/portal_bus.hpp"
#include "tq_base/guarded.hpp"

namespace tq_platform::portal {

/// Our sessions that the desktop's back end of the portals may still hold after the portals that made them ended, as a
/// crash or a restart of theirs does. The back end, which goes on running, then keeps what such a session had: GNOME's
/// keeps our shortcut's keys for it, so that a new session gets them but hears nothing, and GNOME's and KDE's keep a
/// remote keyboard session going. Safe from any thread.
class LeftoverSessions {
 public:
  /// The process's own, for the sessions of all its buses.
  static LeftoverSessions& of_process();

  /// Remembers `handle`, a session made through `bus`.
  void remember(std::string handle, const std::shared_ptr<PortalBus>& bus);

  /// Closes in each back end that runs the remembered sessions whose portals are not those of `bus`, and forgets them.
  /// Only ever ours: a session's handle holds the unique name that our connection had. A back end that holds no such
  /// session says so, and nothing else happens. Blocks for the calls; call it before making a session that the
  /// leftovers would stand in the way of: one made on another thread meanwhile waits for the closes too.
  void close_leftovers(const PortalBus& bus);

 private:
  struct Made {
    std::string handle;
    std::weak_ptr<PortalBus> bus;
  };
  tq_base::Guarded<std::vector<Made>> made_;
  /// Held while closing, so that a session made meanwhile on another thread comes after the closes.
  std::mutex closing_;
};

}  // namespace tq_platform::portal
