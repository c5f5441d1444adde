#pragma once

#include <condition_variable>
#include <memory>

#include "tq_base/guarded.hpp"
#include "tq_base/process.hpp"

namespace tq_mcp {

/// A connector's session, if it has one, behind a lock whose wait can time out and be stopped.
template <class Session>
class SessionSlot {
  struct Release {
    SessionSlot* slot;
    void operator()(std::unique_ptr<Session>*) const {
      const auto taken = slot->taken_.lock();
      *taken = false;
      slot->released_.notify_all();
    }
  };

 public:
  using Lease = std::unique_ptr<std::unique_ptr<Session>, Release>;

  /// Null when the limit ended the wait. Who is stopped never gets the lock.
  Lease lock(const tq_base::WaitLimit& limit = {}) {
    auto taken = taken_.lock();
    const bool is_free = released_.wait_until(taken, limit.stop, limit.deadline, [&] { return !*taken; });
    if (!is_free || limit.stop.stop_requested()) return Lease(nullptr, Release{this});
    *taken = true;
    return Lease(&session_, Release{this});
  }

 private:
  tq_base::Guarded<bool> taken_;
  std::condition_variable_any released_;
  std::unique_ptr<Session> session_;
};

}  // namespace tq_mcp
