#include "wayland/connection.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace tq_platform::wayland {
std::shared_ptr<Connection> Connection::open() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  return std::shared_ptr<Connection>(new Connection(display));
}

Connection::Connection(wl_display* display) : display_(display), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  static const wl_registry_listener listener{.global = on_global,
                                             .global_remove = [](void*, wl_registry*, std::uint32_t) {}};
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &listener, this);
  wl_display_roundtrip(display_);
  if (version_of(wl_seat_interface) > 0) {
    const std::lock_guard lock(mutex_);
    seat_ = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
  }
  dispatcher_ = std::jthread([this](std::stop_token stop) { dispatch(stop); });
}

Connection::~Connection() {
  dispatcher_.request_stop();
  const std::uint64_t one = 1;
  (void)!write(wake_fd_, &one, sizeof one);
  dispatcher_.join();
  for (const auto& [callback, sequence] : pending_syncs_) wl_callback_destroy(callback);
  if (seat_) wl_seat_destroy(seat_);
  wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
  close(wake_fd_);
}

void Connection::on_global(void* self, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
  // The first of each kind, which for a seat is the one the compositor names first.
  static_cast<Connection*>(self)->globals_.try_emplace(interface, Global{name, version});
}

std::uint32_t Connection::version_of(const wl_interface& interface) const {
  const auto global = globals_.find(std::string_view(interface.name));
  return global == globals_.end() ? 0 : global->second.version;
}

void* Connection::bind(const wl_interface& interface, std::uint32_t version) {
  const auto global = globals_.find(std::string_view(interface.name));
  if (global == globals_.end()) return nullptr;
  return wl_registry_bind(registry_, global->second.name, &interface, std::min(version, global->second.version));
}

void Connection::on_sync_done(void* self, wl_callback* callback, std::uint32_t) {
  auto& connection = *static_cast<Connection*>(self);
  const auto pending = connection.pending_syncs_.extract(callback);
  wl_callback_destroy(callback);
  if (pending) connection.syncs_answered_ = std::max(connection.syncs_answered_, pending.mapped());
  connection.synced_.notify_all();
}

bool Connection::sync(std::chrono::milliseconds time_limit) {
  static const wl_callback_listener listener{.done = on_sync_done};
  std::unique_lock lock(mutex_);
  if (broken_) return false;
  wl_callback* callback = wl_display_sync(display_);
  wl_callback_add_listener(callback, &listener, this);
  const std::uint64_t sequence = ++syncs_sent_;
  pending_syncs_.emplace(callback, sequence);
  wl_display_flush(display_);
  return synced_.wait_for(lock, time_limit, [&] { return broken_ || syncs_answered_ >= sequence; }) && !broken_;
}

void Connection::dispatch(std::stop_token stop) {
  const int display_fd = wl_display_get_fd(display_);
  while (!stop.stop_requested()) {
    {
      const std::lock_guard lock(mutex_);
      while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    }
    wl_display_flush(display_);
    pollfd fds[] = {{display_fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const bool readable = poll(fds, 2, -1) > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
    if (readable) {
      wl_display_read_events(display_);
    } else {
      wl_display_cancel_read(display_);
    }
    const std::lock_guard lock(mutex_);
    if (wl_display_dispatch_pending(display_) < 0 || wl_display_get_error(display_) != 0) {
      broken_ = true;
      synced_.notify_all();
      return;
    }
  }
}

}  // namespace tq_platform::wayland
