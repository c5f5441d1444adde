#pragma once

#include <chrono>
#include <functional>

namespace tq_platform {

/// The event loop of the process's main thread. Safe from any thread.
class MainLoop {
 public:
  using Task = std::move_only_function<void()>;

  virtual ~MainLoop() = default;

  virtual bool is_main_thread() const = 0;
  /// Only queues, also on the main thread. Tasks run in the order in which they were posted.
  virtual void post(Task task) = 0;
  virtual void post_after(std::chrono::milliseconds delay, Task task) = 0;
};

}  // namespace tq_platform
