#include "portal/remote_session.hpp"

#include <thread>

#include "tq_base/log.hpp"

namespace tq_platform::portal {

std::shared_ptr<RemoteKeyboard> RemoteSession::current() {
  auto session = session_.copy();
  if (session && session->is_open()) return session;
  start_meanwhile();
  return nullptr;
}

void RemoteSession::start_meanwhile() {
  std::thread([self = shared_from_this()] {
    std::unique_lock asking(self->starting_, std::try_to_lock);
    if (asking) self->start_while_asking();
  }).detach();
}

std::shared_ptr<RemoteKeyboard> RemoteSession::get() {
  const std::lock_guard one_question_at_a_time(starting_);
  return start_while_asking();
}

std::shared_ptr<RemoteKeyboard> RemoteSession::start_while_asking() {
  if (auto session = session_.copy(); session && session->is_open()) return session;
  auto started = RemoteKeyboard::start(bus_, options_);
  if (!started) {
    tq_base::log::warn("tq_platform::portal", "no remote keyboard", {{"reason", started.error()}});
    return nullptr;
  }
  std::shared_ptr<RemoteKeyboard> session = std::move(*started);
  session_.replace(session);
  return session;
}

}  // namespace tq_platform::portal
