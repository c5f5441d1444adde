#include "tq_base/worker_pool.hpp"

#include <algorithm>

#include "tq_base/log.hpp"

namespace tq_base {

bool WorkerPool::post(Task task) {
  auto state = shared_->state.lock();
  if (state->finishing) return false;
  state->tasks.push_back(std::move(task));
  if (state->tasks.size() > state->idle_threads && state->threads.size() < max_threads_) {
    state->threads.emplace_back([shared = shared_] { work(shared); });
  }
  shared_->posted.notify_one();
  return true;
}

void WorkerPool::finish() {
  std::vector<std::jthread> joined_outside_the_lock;
  {
    auto state = shared_->state.lock();
    state->finishing = true;
    joined_outside_the_lock.swap(state->threads);
    shared_->posted.notify_all();
  }
  // A thread can't wait for itself: joining it would throw from a destructor and end the process.
  const auto own = std::ranges::find(joined_outside_the_lock, std::this_thread::get_id(), &std::jthread::get_id);
  if (own != joined_outside_the_lock.end()) own->detach();
}

WorkerPool::Task WorkerPool::next_task(Shared& shared) {
  auto state = shared.state.lock();
  ++state->idle_threads;
  shared.posted.wait(state, [&] { return state->finishing || !state->tasks.empty(); });
  --state->idle_threads;
  if (state->tasks.empty()) return {};
  Task task = std::move(state->tasks.front());
  state->tasks.pop_front();
  return task;
}

void WorkerPool::work(const std::shared_ptr<Shared>& shared) {
  while (Task task = next_task(*shared)) {
    try {
      task();
    } catch (const std::exception& exception) {
      log::error("tq_base::worker_pool", "task failed", {{"error", exception.what()}});
    }
  }
}

}  // namespace tq_base
