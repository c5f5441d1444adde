#include "take_recorder.hpp"

#include <algorithm>

#include "decode.hpp"
#include "level.hpp"

namespace tq_audio::capture {
namespace {

constexpr std::size_t kTrapBlocks = 25;

}  // namespace

void TakeRecorder::record(tq_platform::AudioBlock block) {
  auto mono = decode_input_data_to_mono(block, scratch_);
  if (mono.empty()) return;

  const std::unique_lock ring_lock(ring_mutex_, std::try_to_lock);
  Level level;
  for (; !mono.empty(); mono = decode_input_data_to_mono(block, scratch_)) {
    level.add(mono);
    if (!ring_lock) continue;
    if (mono.size() > ring_.free_slots()) overflowed_ = true;
    ring_.push_slice(mono);
  }
  note_level(level.rms());
}

void TakeRecorder::note_level(float rms) {
  rms_ = rms;
  if (rms < kDigitalSilence) {
    ++silent_blocks_in_a_row_;
  } else {
    silent_blocks_in_a_row_ = 0;
    had_signal_ = true;
  }
}

bool TakeRecorder::is_trapped() const { return silent_blocks_in_a_row_ >= kTrapBlocks; }

Samples TakeRecorder::latest(std::size_t count) const {
  // Allocated before the lock is taken, since every moment under it risks a block.
  Samples copy(count);
  const std::lock_guard lock(ring_mutex_);
  copy.resize(ring_.peek_latest(copy));
  return copy;
}

std::size_t TakeRecorder::size() const {
  const std::lock_guard lock(ring_mutex_);
  return ring_.size();
}

Samples TakeRecorder::copy() const {
  const std::size_t held = size();
  // Room for the blocks that arrive meanwhile; a copy that fills it may have lost its start.
  for (std::size_t room = held + 16384;; room *= 2) {
    Samples all = latest(room);
    if (all.size() < room) return all;
  }
}

Samples TakeRecorder::since(std::size_t start) const {
  for (std::size_t room = size() - std::min(start, size()) + 16384;; room *= 2) {
    Samples copy(room);
    const std::lock_guard lock(ring_mutex_);
    const std::size_t count = ring_.size() - std::min(start, ring_.size());
    if (count > room) continue;
    copy.resize(ring_.peek_latest(std::span(copy).first(count)));
    return copy;
  }
}

Samples TakeRecorder::drain() {
  const std::lock_guard lock(ring_mutex_);
  Samples take(ring_.size());
  ring_.peek_latest(take);
  ring_.clear();
  return take;
}

}  // namespace tq_audio::capture
