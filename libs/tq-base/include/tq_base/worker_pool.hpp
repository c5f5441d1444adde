#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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

  /// Waits for every task that was posted. On one of the pool's own threads, as when a task lets go of the pool's
  /// owner, it waits for the others, and that thread runs what is left once its task ends, the pool gone or not.
  void finish();

 private:
  struct State {
    std::deque<Task> tasks;
    std::vector<std::jthread> threads;
    std::size_t idle_threads = 0;
    bool finishing = false;
  };
  /// Outlives the pool while a thread of its runs.
  struct Shared {
    Guarded<State> state;
    std::condition_variable_any posted;
  };

  static void work(const std::shared_ptr<Shared>& shared);
  static Task next_task(Shared& shared);

  const std::size_t max_threads_;
  const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace tq_base
