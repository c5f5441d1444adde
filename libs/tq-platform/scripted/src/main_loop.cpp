#include "tq_platform/scripted/main_loop.hpp"

#include <future>

namespace tq_platform {

ScriptedMainLoop::ScriptedMainLoop(std::shared_ptr<tq_base::ManualClock> clock)
    : clock_(std::move(clock)), thread_([this](std::stop_token stop) {
        while (auto task = queue_.receive(stop)) (*task)();
      }) {}

void ScriptedMainLoop::run(Task task) {
  if (is_main_thread()) return task();
  std::packaged_task<void()> awaited(std::move(task));
  auto done = awaited.get_future();
  post(std::move(awaited));
  done.get();
}

void ScriptedMainLoop::advance(std::chrono::nanoseconds span) {
  clock_->advance(span);
  {
    const auto delayed = delayed_.lock();
    while (!delayed->empty() && delayed->begin()->first <= clock_->instant()) {
      post(std::move(delayed->extract(delayed->begin()).mapped()));
    }
  }
  settle();
}

void ScriptedMainLoop::post_after(std::chrono::milliseconds delay, Task task) {
  delayed_.lock()->emplace(clock_->instant() + delay, std::move(task));
}

}  // namespace tq_platform
