#include "tq_base/worker_pool.hpp"

#include "tq_base/log.hpp"

namespace tq_base {

bool WorkerPool::post(Task task) {
  auto state = state_.lock();
  if (state->finishing) return false;
  state->tasks.push_back(std::move(task));
  if (state->tasks.size() > state->idle_threads && state->threads.size() < max_threads_) {
    state->threads.emplace_back([this] { work(); });
  }
  posted_.notify_one();
  return true;
}

void WorkerPool::finish() {
  std::vector<std::jthread> joined_outside_the_lock;
  auto state = state_.lock();
  state->finishing = true;
  joined_outside_the_lock.swap(state->threads);
  posted_.notify_all();
}

WorkerPool::Task WorkerPool::next_task() {
  auto state = state_.lock();
  ++state->idle_threads;
  posted_.wait(state, [&] { return state->finishing || !state->tasks.empty(); });
  --state->idle_threads;
  if (state->tasks.empty()) return {};
  Task task = std::move(state->tasks.front());
  state->tasks.pop_front();
  return task;
}

void WorkerPool::work() {
  while (Task task = next_task()) {
    try {
      task();
    } catch (const std::exception& exception) {
      log::error("tq_base::worker_pool", "task failed", {{"error", exception.what()}});
    }
  }
}

}  // namespace tq_base
