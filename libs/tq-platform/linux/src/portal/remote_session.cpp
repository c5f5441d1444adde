#include "portal/remote_session.hpp"

#include "tq_base/log.hpp"

namespace tq_platform::portal {

std::shared_ptr<RemoteKeyboard> RemoteSession::get() {
  const std::lock_guard lock(mutex_);
  if (session_ && session_->is_open()) return session_;
  session_.reset();
  auto started = RemoteKeyboard::start(bus_, options_);
  if (!started) {
    tq_base::log::warn("tq_platform::portal", "no remote keyboard", {{"reason", started.error()}});
    return nullptr;
  }
  session_ = std::move(*started);
  return session_;
}

}  // namespace tq_platform::portal
