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

void RemoteSession::start_meanwhile() {
  const std::lock_guard lock(mutex_);
  begin_start();
}

void RemoteSession::begin_start() {
  if (starting_ || open_session()) return;
  starting_ = true;
  std::thread([self = shared_from_this()] { self->start(); }).detach();
}

void RemoteSession::start() {
  auto started = RemoteKeyboard::start(bus_, options_);
  if (!started) tq_base::log::warn("tq_platform::portal", "no remote keyboard", {{"reason", started.error()}});
  {
    const std::lock_guard lock(mutex_);
    if (started) session_ = std::move(*started);
    starting_ = false;
  }
  settled_.notify_all();
}

}  // namespace tq_platform::portal
