#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>

#include "ring_buffer.hpp"
#include "tq_audio/capture.hpp"
#include "tq_platform/audio_capture.hpp"

namespace tq_audio::capture {

/// Where the device's thread leaves a take for the stream's owner.
class TakeRecorder {
 public:
  explicit TakeRecorder(std::size_t ring_capacity) : ring_(ring_capacity) {}

  /// For the device's thread alone. It neither waits nor allocates: while the owner reads the ring, a block waits in
  /// a spill of its own, and goes into the ring, in order, with the next block that finds the ring free, or at
  /// `settle`.
  void record(tq_platform::AudioBlock block);

  Samples latest(std::size_t count) const;
  std::size_t size() const;
  /// All that the ring holds, which the recording goes on adding to.
  Samples copy() const;
  /// What was recorded after the take's first `position` samples, as far as the ring still holds it.
  Recorded since(std::size_t position) const;
  Samples drain();
  /// Once the device's thread has delivered its last block: puts what waits in the spill into the ring.
  void settle();
  /// Holds the ring as a long read does, so that a test can be certain that a block finds it held.
  [[nodiscard]] std::unique_lock<std::mutex> hold_ring() const { return std::unique_lock(ring_mutex_); }

  /// Of the first block with a sample in it, on the steady clock; nothing before.
  std::optional<std::chrono::steady_clock::time_point> first_block_at() const;

  float rms() const { return rms_; }
  bool is_trapped() const;
  bool has_had_signal() const { return had_signal_; }
  bool has_overflowed() const { return overflowed_; }

 private:
  void note_level(float rms);
  /// Both under the ring's lock.
  void push(std::span<const float> samples);
  void flush_spill();
  void spill(std::span<const float> samples);

  Samples scratch_ = Samples(4096);
  /// Over a second of sound, far longer than any read holds the ring.
  Samples spill_ = Samples(65536);
  std::size_t spilled_ = 0;

  /// 0 until the first block.
  std::atomic<std::chrono::steady_clock::rep> first_block_at_ = 0;
  std::atomic<float> rms_ = 0;
  std::atomic<std::size_t> silent_blocks_in_a_row_ = 0;
  std::atomic<bool> had_signal_ = false;
  std::atomic<bool> overflowed_ = false;

  // Not a `Guarded`, whose lock can only be waited for.
  mutable std::mutex ring_mutex_;
  BoundedAudioRingBuffer ring_;
  /// Every sample that went into the ring, drained or overwritten since.
  std::size_t recorded_ = 0;
};

}  // namespace tq_audio::capture
