#include "portal/remote_session.hpp"

#include <thread>

#include "tq_base/log.hpp"

namespace tq_platform::portal {

std::shared_ptr<RemoteKeyboard> RemoteSession::open_session() const {
  return session_ && session_->is_open() ? session_ : nullptr;
}

std::shared_ptr<RemoteKeyboard> RemoteSession::get() {
  std::unique_lock lock(mutex_);
  if (auto session = open_session()) return session;
  begin_start();
  settled_.wait_for(lock, wait_limit_, [this] { return !starting_; });
  return open_session();
}

std::shared_ptr<RemoteKeyboard> RemoteSession::current() {
  const std::lock_guard lock(mutex_);
  if (auto session = open_session()) return session;
  begin_start();
  return nullptr;
}

void RemoteSession::use(std::shared_ptr<PortalBus> bus) {
  std::shared_ptr<RemoteKeyboard> ended;
  {
    const std::lock_guard lock(mutex_);
    if (bus == bus_) return;
    bus_ = std::move(bus);
    // Closed outside the lock. A start still under way with the last portals is dropped as it ends.
    ended = std::move(session_);
    starting_ = false;
    begin_start();
  }
  settled_.notify_all();
}

bool RemoteSession::has_portals() const {
  const std::lock_guard lock(mutex_);
  return bus_ != nullptr;
}

void RemoteSession::start_meanwhile() {
  const std::lock_guard lock(mutex_);
  begin_start();
}

bool RemoteSession::refused() const {
  const std::lock_guard lock(mutex_);
  return refused_;
}

void RemoteSession::ask_again() {
  const std::lock_guard lock(mutex_);
  refused_ = false;
  begin_start();
}

void RemoteSession::begin_start() {
  if (!bus_ || starting_ || refused_ || open_session()) return;
  starting_ = true;
  std::thread([self = shared_from_this(), bus = bus_] { self->start(bus); }).detach();
}

void RemoteSession::start(std::shared_ptr<PortalBus> bus) {
  auto started = RemoteKeyboard::start(bus, options_);
  if (!started) tq_base::log::warn("tq_platform::portal", "no remote keyboard", {{"reason", started.error().reason}});
  std::unique_ptr<RemoteKeyboard> stale;
  {
    const std::lock_guard lock(mutex_);
    if (bus != bus_) {
      // The portals went meanwhile, or came again: whatever this start made is theirs.
      if (started) stale = std::move(*started);
      return;
    }
    if (started) session_ = std::move(*started);
    refused_ = !started && started.error().refused;
    starting_ = false;
  }
  settled_.notify_all();
}

}  // namespace tq_platform::portal
