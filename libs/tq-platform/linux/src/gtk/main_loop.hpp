#pragma once

#include <glib.h>

#include <map>
#include <thread>

#include "tq_base/guarded.hpp"
#include "tq_platform/main_loop.hpp"

namespace tq_platform::gtk {

/// Tasks on GLib's default main context. The thread that makes it is the main thread.
class GlibMainLoop final : public MainLoop {
 public:
  GlibMainLoop();
  ~GlibMainLoop() override;

  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  void post(Task task) override { post_after({}, std::move(task)); }
  void post_after(std::chrono::milliseconds delay, Task task) override;

  /// Main thread only. Lets the toolkit work, but runs no task, until `done` holds or the deadline has passed.
  bool wait_until(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

 private:
  struct Queue {
    /// By GLib's monotonic time. Equal keys keep their order.
    std::multimap<gint64, Task> tasks;
    bool paused = false;
  };

  void run_next_task();
  void schedule(const Queue& queue);
  bool set_paused(bool paused);

  const std::thread::id main_thread_ = std::this_thread::get_id();
  GSource* const source_;
  tq_base::Guarded<Queue> queue_;
};

}  // namespace tq_platform::gtk
