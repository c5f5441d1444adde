#pragma once

#include <cstdint>
#include <optional>

namespace tq_stt::local {

/// While one lives, the calling thread asks the scheduler for short turns, and so do the threads that it starts, which
/// keep them: OpenMP's workers, whose pool belongs to the thread that first ran a parallel region. The scheduler
/// shares the processors as fairly as before, but a thread with short turns takes its core back as soon as it wakes
/// with work, where one with the default waits until the program that took the core has had a whole turn. That wait
/// holds up every other thread at the barrier that ends each of ggml's steps. Where the kernel knows no such request,
/// nothing changes. Made and ended on the same thread.
class ShortSchedulerTurns {
 public:
  ShortSchedulerTurns();
  ShortSchedulerTurns(const ShortSchedulerTurns&) = delete;
  ShortSchedulerTurns& operator=(const ShortSchedulerTurns&) = delete;
  ~ShortSchedulerTurns();

  /// The calling thread's turn in nanoseconds, as the scheduler has it; none where it can't be read.
  static std::optional<std::uint64_t> current_ns();

 private:
  std::optional<std::uint64_t> before_ns_;
};

}  // namespace tq_stt::local
