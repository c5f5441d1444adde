#pragma once

#include <map>
#include <thread>

#include "tq_base/channel.hpp"
#include "tq_base/clock.hpp"
#include "tq_platform/main_loop.hpp"

namespace tq_platform {

/// Its main thread is one of its own, so a test's thread is a worker. Delays pass only through `advance`.
class ScriptedMainLoop final : public MainLoop {
 public:
  explicit ScriptedMainLoop(std::shared_ptr<tq_base::ManualClock> clock);

  /// Runs `task` on the main thread, after all that is queued, and waits for it.
  void run(Task task);
  /// Waits for all that is queued.
  void settle() {
    run([] {});
  }
  /// Moves the clock, and runs the delayed tasks that are then due.
  void advance(std::chrono::nanoseconds span);

  bool is_main_thread() const override { return std::this_thread::get_id() == thread_.get_id(); }
  void post(Task task) override { queue_.send(std::move(task)); }
  void post_after(std::chrono::milliseconds delay, Task task) override;

 private:
  std::shared_ptr<tq_base::ManualClock> clock_;
  tq_base::Guarded<std::multimap<tq_base::Instant, Task>> delayed_;
  tq_base::Channel<Task> queue_{SIZE_MAX};
  std::jthread thread_;
};

}  // namespace tq_platform
