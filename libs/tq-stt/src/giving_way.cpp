#include "giving_way.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <exception>
#include <filesystem>
#include <format>
#include <string>
#include <thread>

#include "tq_base/files.hpp"
#include "tq_base/unicode.hpp"

namespace tq_stt::local {
namespace {

/// The lowest share of the ordinary class rather than the idle class: on cores that other work keeps busy, an idle
/// thread may wait there for minutes, and a process can't end until each of its threads has run once more to die.
void give_way(pid_t thread) {
  // Only a process that may raise priorities could have it back, so this is for threads that end with the job.
  static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kGivenWayNice));
}

/// A thread starts with the name of the thread that started it, so the job's threads all have its name.
void give_way_all_named(const std::string& name) {
  // Twice: a thread may start one more between the listing and its own turn, and after that its new ones inherit.
  for (int pass = 0; pass < 2; ++pass) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
      const std::string id = task.path().filename().string();
      pid_t thread = 0;
      if (std::from_chars(id.data(), id.data() + id.size(), thread).ec != std::errc{}) continue;
      const auto comm = tq_base::read_file(task.path() / "comm");
      if (comm && tq_base::trim(*comm) == name) give_way(thread);
    }
  }
}

}  // namespace

void run_giving_way_once_stopped(const std::stop_token& stop, const std::function<void()>& job) {
  static std::atomic<unsigned> runs = 0;
  // Unique among the runs that may overlap, and within the 15 characters that a thread's name holds.
  const std::string name = std::format("tq-whisper-{}", runs++ % 10'000);
  std::exception_ptr failure;
  std::thread worker([&] {
    pthread_setname_np(pthread_self(), name.c_str());
    // Stopped before it was named, it was not found.
    if (stop.stop_requested()) give_way(0);
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  {
    const std::stop_callback once_stopped(stop, [&] { give_way_all_named(name); });
    worker.join();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tq_stt::local
