#pragma once

#include <stop_token>

#include "tq_base/guarded.hpp"

namespace tq_desktop {

/// Ends the requests that leave the machine as Hollin Mode is switched on. Safe from any thread.
class HollinSwitch {
 public:
  /// Stopped while Hollin Mode is on, and from the moment it is switched on, so that a request that takes it any time
  /// before it sends misses no switch.
  std::stop_token token() const { return on_.lock()->get_token(); }

  void set(bool hollin_mode) {
    const auto on = on_.lock();
    if (hollin_mode) {
      on->request_stop();
    } else if (on->stop_requested()) {
      *on = {};
    }
  }

 private:
  tq_base::Guarded<std::stop_source> on_;
};

}  // namespace tq_desktop
