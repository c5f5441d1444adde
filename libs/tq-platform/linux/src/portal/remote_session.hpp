#pragma once

#include <mutex>

#include "portal/remote_desktop.hpp"

namespace tq_platform::portal {

/// The one remote keyboard and clipboard session of the application, started at its first use, since the first start
/// may ask the user, and started again when the desktop or the user ended it. Safe from any thread.
class RemoteSession {
 public:
  RemoteSession(std::shared_ptr<PortalBus> bus, RemoteKeyboard::Options options)
      : bus_(std::move(bus)), options_(std::move(options)) {}

  /// Null when the desktop gives no session now; it is asked again at the next call.
  std::shared_ptr<RemoteKeyboard> get();

 private:
  const std::shared_ptr<PortalBus> bus_;
  const RemoteKeyboard::Options options_;
  std::mutex mutex_;
  std::shared_ptr<RemoteKeyboard> session_;
};

}  // namespace tq_platform::portal
