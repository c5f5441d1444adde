#pragma once

#include <wayland-client.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tq_platform::wayland {

/// A connection of our own to the compositor, apart from the toolkit's, so that no request waits for the main thread.
/// Its events are dispatched on a thread of its own with the connection's lock held: a listener makes its requests
/// directly, anybody else through `request`, so that no event can reach an object before its listener is set.
class Connection {
 public:
  /// Null when no compositor answers.
  static std::shared_ptr<Connection> open();
  Connection(const Connection&) = delete;
  ~Connection();

  /// The version of a global that the compositor offers, or 0.
  std::uint32_t version_of(const wl_interface& interface) const;

  /// Runs `action` with the lock held, then sends what it asked for. Not for a listener.
  template <class Action>
  auto request(Action action) {
    const std::lock_guard lock(mutex_);
    const auto flush = [&] { wl_display_flush(display_); };
    if constexpr (std::is_void_v<decltype(action())>) {
      action();
      flush();
    } else {
      auto result = action();
      flush();
      return result;
    }
  }

  /// Within `request`: the global at the highest version up to `version`, or null when it is not offered.
  void* bind(const wl_interface& interface, std::uint32_t version);
  /// The first seat, for the lock's holder.
  wl_seat* seat() const { return seat_; }

  /// Waits until the compositor has answered every request sent so far, and its events have been dispatched. False
  /// after the time limit, or when the connection has broken.
  bool sync(std::chrono::milliseconds time_limit);

  /// After a protocol error, or once the compositor has closed it: nothing that it told still holds.
  bool is_broken() const { return broken_; }

 private:
  struct Global {
    std::uint32_t name = 0;
    std::uint32_t version = 0;
  };

  explicit Connection(wl_display* display);
  void dispatch(std::stop_token stop);
  static void on_global(void* self, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version);
  static void on_sync_done(void* self, wl_callback* callback, std::uint32_t);

  wl_display* const display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::map<std::string, Global, std::less<>> globals_;
  const int wake_fd_;

  mutable std::mutex mutex_;
  std::condition_variable synced_;
  std::map<wl_callback*, std::uint64_t> pending_syncs_;
  std::uint64_t syncs_sent_ = 0, syncs_answered_ = 0;
  std::atomic<bool> broken_ = false;
  std::jthread dispatcher_;
};

}  // namespace tq_platform::wayland
