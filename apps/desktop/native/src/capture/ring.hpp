#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "tq_base/wipe.hpp"

namespace tq_native {

struct RingRead {
  std::size_t count = 0;
  /// The place of the first sample among all that were ever written.
  std::uint64_t first_index = 0;
  bool operator==(const RingRead&) const = default;
};

/// Keeps the newest samples, so that a writer never waits. What is read is zeroed, and so is the rest at the end.
class BoundedPCMRing {
 public:
  explicit BoundedPCMRing(std::size_t capacity) : storage_(std::max<std::size_t>(capacity, 1)) {}

  void write(std::span<const float> samples);
  /// Drains the oldest samples.
  RingRead read(std::span<float> destination);

  std::size_t buffered_samples() const { return count_; }
  std::uint64_t total_written() const { return total_written_; }
  std::uint64_t dropped_samples() const { return dropped_samples_; }

 private:
  tq_base::WipedVector<float> storage_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint64_t total_written_ = 0;
  std::uint64_t dropped_samples_ = 0;
};

}  // namespace tq_native
