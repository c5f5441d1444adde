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
  if (first_block_at_ == 0) first_block_at_ = std::chrono::steady_clock::now().time_since_epoch().count();

  const std::unique_lock ring_lock(ring_mutex_, std::try_to_lock);
  if (ring_lock) flush_spill();
  Level level;
  for (; !mono.empty(); mono = decode_input_data_to_mono(block, scratch_)) {
    level.add(mono);
    ring_lock ? push(mono) : spill(mono);
  }
  note_level(level.rms());
}

void TakeRecorder::push(std::span<const float> samples) {
  if (samples.size() > ring_.free_slots()) overflowed_ = true;
  ring_.push_slice(samples);
  recorded_ += samples.size();
}

void TakeRecorder::flush_spill() {
  push(std::span(spill_).first(spilled_));
  spilled_ = 0;
}

void TakeRecorder::spill(std::span<const float> samples) {
  const std::size_t kept = std::min(samples.size(), spill_.size() - spilled_);
  if (kept < samples.size()) overflowed_ = true;
  std::ranges::copy(samples.first(kept), spill_.begin() + static_cast<std::ptrdiff_t>(spilled_));
  spilled_ += kept;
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

std::optional<std::chrono::steady_clock::time_point> TakeRecorder::first_block_at() const {
  const auto ticks = first_block_at_.load();
  if (ticks == 0) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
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

Recorded TakeRecorder::since(std::size_t position) const {
  for (std::size_t room = 16384;; room *= 2) {
    Samples copy(room);
    const std::lock_guard lock(ring_mutex_);
    const std::size_t oldest_held = recorded_ - ring_.size();
    const std::size_t from = std::clamp(position, oldest_held, recorded_);
    const std::size_t count = recorded_ - from;
    if (count > room) continue;
    copy.resize(ring_.peek_latest(std::span(copy).first(count)));
    return {std::move(copy), from - std::min(position, from)};
  }
}

void TakeRecorder::settle() {
  const std::lock_guard lock(ring_mutex_);
  flush_spill();
}

Samples TakeRecorder::drain() {
  const std::lock_guard lock(ring_mutex_);
  Samples take(ring_.size());
  ring_.peek_latest(take);
  ring_.clear();
  return take;
}

}  // namespace tq_audio::capture
