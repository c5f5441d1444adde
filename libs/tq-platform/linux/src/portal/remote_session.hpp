#pragma once

#include <mutex>

#include "portal/remote_desktop.hpp"

namespace tq_platform::portal {

/// The one remote keyboard and clipboard session of the application, started at its first use, since the first start
/// may ask the user, and started again when the desktop or the user ended it. Safe from any thread.
class RemoteSession : public std::enable_shared_from_this<RemoteSession> {
 public:
  RemoteSession(std::shared_ptr<PortalBus> bus, RemoteKeyboard::Options options)
      : bus_(std::move(bus)), options_(std::move(options)) {}

  /// Null when the desktop gives no session now; it is asked again at the next call. May wait for the user's answer.
  std::shared_ptr<RemoteKeyboard> get();
  /// The open session, or null at once, also while the user is still being asked: for the main thread. Where there is
  /// none, one is started meanwhile on a thread of its own.
  std::shared_ptr<RemoteKeyboard> current();
  /// Starts one on a thread of its own, unless one is being started.
  void start_meanwhile();

 private:
  /// With `starting_` held.
  std::shared_ptr<RemoteKeyboard> start_while_asking();

  const std::shared_ptr<PortalBus> bus_;
  const RemoteKeyboard::Options options_;
  std::mutex starting_;
  tq_base::Guarded<std::shared_ptr<RemoteKeyboard>> session_;
};

}  // namespace tq_platform::portal
