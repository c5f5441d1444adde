#include "tq_base/clock.hpp"

#include <condition_variable>
#include <mutex>

namespace tq_base {
namespace {

class SystemClock final : public Clock {
 public:
  Timestamp now() const override { return Timestamp() + std::chrono::system_clock::now().time_since_epoch(); }
  Instant instant() const override { return std::chrono::steady_clock::now(); }

  bool sleep_for(std::chrono::nanoseconds span, std::stop_token stop) override {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(lock, stop, span, [] { return false; });
    return !stop.stop_requested();
  }
};

}  // namespace

std::uint64_t Clock::elapsed_ms_since(Instant start) const {
  return std::chrono::floor<std::chrono::milliseconds>(instant() - start).count();
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

Timestamp ManualClock::now() const { return start_ + std::chrono::nanoseconds(passed_ns_); }

Instant ManualClock::instant() const { return Instant(std::chrono::nanoseconds(passed_ns_)); }

bool ManualClock::sleep_for(std::chrono::nanoseconds span, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  advance(span);
  return true;
}

}  // namespace tq_base
