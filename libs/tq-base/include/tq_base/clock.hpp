#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stop_token>

#include "tq_base/time.hpp"

namespace tq_base {

/// A reading of the clock that never goes back.
using Instant = std::chrono::steady_clock::time_point;

/// Time as logic sees it. Safe from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Timestamp now() const = 0;
  virtual Instant instant() const = 0;
  /// False when it was stopped before the time had passed.
  virtual bool sleep_for(std::chrono::nanoseconds span, std::stop_token stop) = 0;

  std::uint64_t elapsed_ms_since(Instant start) const;
};

/// The machine's clock. It lives as long as the process.
Clock& system_clock();

/// A clock that moves only when it is told to, or when somebody sleeps on it: a sleep passes at once.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Timestamp start = {}) : start_(start) {}

  void advance(std::chrono::nanoseconds span) { passed_ns_ += span.count(); }

  Timestamp now() const override;
  Instant instant() const override;
  bool sleep_for(std::chrono::nanoseconds span, std::stop_token stop) override;

 private:
  const Timestamp start_;
  std::atomic<std::int64_t> passed_ns_ = 0;
};

}  // namespace tq_base
