#include "ring_buffer.hpp"

#include <algorithm>

namespace tq_audio::capture {

BoundedAudioRingBuffer::BoundedAudioRingBuffer(std::size_t capacity) : slots_(std::max<std::size_t>(capacity, 1)) {}

void BoundedAudioRingBuffer::push_slice(std::span<const float> samples) {
  const std::size_t capacity = slots_.size();
  samples = samples.last(std::min(samples.size(), capacity));
  const std::size_t before_wrap = std::min(samples.size(), capacity - write_position_);
  std::ranges::copy(samples.first(before_wrap), &slots_[write_position_]);
  std::ranges::copy(samples.subspan(before_wrap), slots_.data());
  write_position_ = (write_position_ + samples.size()) % capacity;
  size_ = std::min(size_ + samples.size(), capacity);
}

std::size_t BoundedAudioRingBuffer::peek_latest(std::span<float> copy) const {
  const std::size_t capacity = slots_.size();
  const std::size_t count = std::min(copy.size(), size_);
  const std::size_t start = (capacity + write_position_ - count) % capacity;
  const std::size_t before_wrap = std::min(count, capacity - start);
  float* const rest = std::copy_n(&slots_[start], before_wrap, copy.data());
  std::copy_n(slots_.data(), count - before_wrap, rest);
  return count;
}

}  // namespace tq_audio::capture
