#pragma once

#include <atomic>
#include <list>
#include <thread>

#include "main_thread.hpp"
#include "tq_base/guarded.hpp"

namespace tq_native {

enum class WhenLate { LetRun, Stop };

/// Owns the threads of work that may outlast the caller's patience.
class BackgroundTasks {
 public:
  /// Runs `work(stop_token)`, which must own what it uses. Nothing when it has not finished within the limit.
  template <class Work, class Reply = std::invoke_result_t<Work, std::stop_token>>
  std::optional<Reply> run_within(std::chrono::nanoseconds limit, WhenLate when_late, Work work) {
    const SemaphoreBox<Reply> box;
    std::stop_source stopper =
        start([box, work = std::move(work)](std::stop_token stop) mutable { box.put(work(std::move(stop))); });
    auto reply = box.take_within(limit);
    if (!reply && when_late == WhenLate::Stop) stopper.request_stop();
    return reply;
  }

 private:
  using Job = std::move_only_function<void(std::stop_token)>;

  struct Worker {
    std::atomic<bool> finished = false;
    std::jthread thread;
  };

  std::stop_source start(Job job);

  tq_base::Guarded<std::list<Worker>> workers_;
};

}  // namespace tq_native
