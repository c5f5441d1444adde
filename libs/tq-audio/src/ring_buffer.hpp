#pragma once

#include <cstddef>
#include <span>

#include "tq_audio/samples.hpp"

namespace tq_audio::capture {

/// The newest samples of a stream. Only its construction allocates.
class BoundedAudioRingBuffer {
 public:
  /// It has at least one slot.
  explicit BoundedAudioRingBuffer(std::size_t capacity);

  std::size_t size() const { return size_; }
  std::size_t free_slots() const { return slots_.size() - size_; }

  void push_slice(std::span<const float> samples);
  /// Copies the newest samples, oldest first, to the start of `copy`, and tells how many there were.
  std::size_t peek_latest(std::span<float> copy) const;
  void clear() { write_position_ = size_ = 0; }

 private:
  Samples slots_;
  std::size_t write_position_ = 0;
  std::size_t size_ = 0;
};

}  // namespace tq_audio::capture
