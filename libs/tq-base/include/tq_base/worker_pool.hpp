#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "tq_base/guarded.hpp"

namespace tq_base {

/// Runs tasks on threads of its own, which it starts only as they are needed. With one thread, tasks run in the order
/// in which they were posted. Safe from any thread.
class WorkerPool {
 public:
  using Task = std::move_only_function<void()>;

  explicit WorkerPool(std::size_t max_threads) : max_threads_(max_threads) {}
  ~WorkerPool() { finish(); }

  /// False, and the task is dropped, once `finish` has been called.
  bool post(Task task);

  /// Waits for every task that was posted. Not for a task to call.
  void finish();

 private:
  struct State {
    std::deque<Task> tasks;
    std::vector<std::jthread> threads;
    std::size_t idle_threads = 0;
    bool finishing = false;
  };

  void work();
  Task next_task();

  const std::size_t max_threads_;
  Guarded<State> state_;
  std::condition_variable_any posted_;
};

}  // namespace tq_base
