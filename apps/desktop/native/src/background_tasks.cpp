#include "background_tasks.hpp"

namespace tq_native {

std::stop_source BackgroundTasks::start(Job job) {
  const auto workers = workers_.lock();
  workers->remove_if([](const Worker& worker) { return worker.finished.load(); });
  Worker& worker = workers->emplace_back();
  worker.thread = std::jthread([&worker, job = std::move(job)](std::stop_token stop) mutable {
    job(std::move(stop));
    // What it owns goes first, since a finished worker is joined by whoever starts the next.
    job = nullptr;
    worker.finished = true;
  });
  return worker.thread.get_stop_source();
}

}  // namespace tq_native
