#pragma once

#include <condition_variable>
#include <mutex>

#include "portal/remote_desktop.hpp"

namespace tq_platform::portal {

/// The one remote keyboard and clipboard session of the application, started at its first use, since the first start
/// may ask the user, and started again when the desktop or the user ended it, or the portals came again. Once the user
/// has refused it, none is started until `ask_again`, so that the question does not come back at every paste. Safe
/// from any thread.
class RemoteSession : public std::enable_shared_from_this<RemoteSession> {
 public:
  /// A call that needs the session waits at most `wait_limit` for one being started: a slow desktop takes seconds.
  /// Null `bus` while there are no portals.
  RemoteSession(std::shared_ptr<PortalBus> bus, RemoteKeyboard::Options options, std::chrono::milliseconds wait_limit)
      : bus_(std::move(bus)), options_(std::move(options)), wait_limit_(wait_limit) {}

  /// The portals now, null when they have gone: the session of the last ones ends with them. One of the new ones is
  /// started meanwhile.
  void use(std::shared_ptr<PortalBus> bus);
  /// Whether there are portals to start a session with.
  bool has_portals() const;

  /// The open session. Where there is none, one is started meanwhile and waited for, within the wait limit, also on
  /// the main thread: the user's answer to the desktop's question is not waited for there. Null when none is open by
  /// then; the next call starts one again.
  std::shared_ptr<RemoteKeyboard> get();
  /// The open session, or null at once, also while the user is still being asked. Where there is none, one is started
  /// meanwhile.
  std::shared_ptr<RemoteKeyboard> current();
  /// Starts one on a thread of its own, unless one is open or being started, or the user refused it.
  void start_meanwhile();

  /// Whether the user refused the last session asked for.
  bool refused() const;
  /// Forgets a refusal, and asks meanwhile: the user asked for it.
  void ask_again();

 private:
  // These two with `mutex_` held.
  std::shared_ptr<RemoteKeyboard> open_session() const;
  void begin_start();
  /// On the thread that `begin_start` made.
  void start(std::shared_ptr<PortalBus> bus);

  std::shared_ptr<PortalBus> bus_;
  const RemoteKeyboard::Options options_;
  const std::chrono::milliseconds wait_limit_;
  mutable std::mutex mutex_;
  std::condition_variable settled_;
  bool starting_ = false;
  bool refused_ = false;
  std::shared_ptr<RemoteKeyboard> session_;
};

}  // namespace tq_platform::portal
