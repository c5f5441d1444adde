#pragma once

#include <glib.h>

#include <atomic>
#include <thread>

namespace tq_platform::portal {

/// Runs GLib's default context, where the portals' signals are delivered, as the application's main thread does.
class MainContextThread {
 public:
  MainContextThread()
      : thread_([this] {
          while (!stopping_) g_main_context_iteration(nullptr, TRUE);
        }) {}
  ~MainContextThread() {
    stopping_ = true;
    g_main_context_wakeup(nullptr);
  }

 private:
  std::atomic<bool> stopping_ = false;
  std::jthread thread_;
};

}  // namespace tq_platform::portal
