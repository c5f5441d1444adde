#include "capture/ring.hpp"

namespace tq_native {

void BoundedPCMRing::write(std::span<const float> samples) {
  const std::size_t capacity = storage_.size();
  const auto kept = samples.last(std::min(samples.size(), capacity));
  const std::size_t tail = (head_ + count_) % capacity;
  const std::size_t before_wrap = std::min(kept.size(), capacity - tail);
  std::ranges::copy(kept.first(before_wrap), storage_.data() + tail);
  std::ranges::copy(kept.subspan(before_wrap), storage_.data());

  const std::size_t overwritten = std::max(count_ + kept.size(), capacity) - capacity;
  head_ = (head_ + overwritten) % capacity;
  count_ += kept.size() - overwritten;
  dropped_samples_ += overwritten + (samples.size() - kept.size());
  total_written_ += samples.size();
}

RingRead BoundedPCMRing::read(std::span<float> destination) {
  const RingRead result{std::min(destination.size(), count_), total_written_ - count_};
  for (float& sample : destination.first(result.count)) {
    sample = storage_[head_];
    storage_[head_] = 0;
    if (++head_ == storage_.size()) head_ = 0;
  }
  count_ -= result.count;
  return result;
}

}  // namespace tq_native
