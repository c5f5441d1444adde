#include "meeting/chunker.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ranges>

namespace tq_desktop::meeting {
namespace {

constexpr std::uint64_t kFrameMs = kFrameSamples / kSamplesPerMs;

std::size_t frames_in(std::uint64_t milliseconds) { return std::max<std::size_t>(milliseconds / kFrameMs, 1); }

/// Falls fast and rises slowly, so that it follows the pauses and not the speech.
float adapted(float floor, float rms) {
  if (rms < floor) return 0.7f * floor + 0.3f * rms;
  return std::min(std::max(floor * 1.002f, floor + 0.000001f), rms);
}

}  // namespace

std::vector<SpeechChunk> ChunkAssembler::push(std::uint64_t position, std::span<const float> samples) {
  std::vector<SpeechChunk> chunks;
  if (samples.empty()) return chunks;
  if (const std::uint64_t expected = buffer_start_ + buffer_.size(); position > expected) {
    counters_.gap_samples += position - expected;
    if (auto chunk = flush()) chunks.push_back(std::move(*chunk));
    buffer_start_ = position;
  }
  counters_.received_samples += samples.size();
  for (const float sample : samples) counters_.peak = std::max(counters_.peak, std::abs(sample));

  while (!samples.empty()) {
    const std::size_t taken = std::min(samples.size(), kFrameSamples - buffer_.size() % kFrameSamples);
    buffer_.append_range(samples.first(taken));
    samples = samples.subspan(taken);
    if (buffer_.size() % kFrameSamples != 0) break;
    analyse_last_frame();
    if (auto chunk = cut_if_due()) chunks.push_back(std::move(*chunk));
  }
  return chunks;
}

std::optional<SpeechChunk> ChunkAssembler::flush() {
  const std::size_t silence = silence_run();
  const std::size_t padding = frames_in(settings_.padding_ms);
  auto chunk = give_out(frames_.size(),
                        silence > padding ? (frames_.size() - silence + padding) * kFrameSamples : buffer_.size());
  buffer_start_ += buffer_.size();
  keep_only(0);
  frames_.clear();
  return chunk;
}

void ChunkAssembler::analyse_last_frame() {
  const auto frame = std::span(buffer_).last(kFrameSamples);
  const float rms = std::sqrt(std::inner_product(frame.begin(), frame.end(), frame.begin(), 0.0f) / kFrameSamples);
  noise_floor_ = noise_floor_ ? adapted(*noise_floor_, rms) : rms;
  const float threshold = std::clamp(3 * *noise_floor_, settings_.min_speech_threshold, settings_.max_speech_threshold);
  frames_.push_back({rms, rms > threshold});
}

std::optional<SpeechChunk> ChunkAssembler::cut_if_due() {
  const std::size_t count = frames_.size();
  const std::size_t silence = silence_run();
  const std::size_t padding = frames_in(settings_.padding_ms);
  if (silence == count) {
    if (count > padding) discard_front(count - padding);
    return std::nullopt;
  }

  const std::uint64_t length_ms = count * kFrameMs;
  const bool has_ended =
      silence >= frames_in(settings_.end_silence_before_min_ms) ||
      (length_ms >= settings_.min_chunk_ms && silence >= frames_in(settings_.end_silence_after_min_ms));
  if (!has_ended && length_ms < settings_.max_chunk_ms) return std::nullopt;

  std::size_t taken = 0;
  std::size_t removed = 0;
  if (has_ended) {
    taken = std::min(count, count - silence + padding);
    removed = std::max(taken, count - std::min(padding, silence));
  } else {
    const std::size_t window = std::clamp<std::size_t>(count - 1, 1, frames_in(settings_.lookback_ms));
    const auto quietest = std::ranges::min_element(frames_.end() - window, frames_.end(), {}, &Frame::rms);
    taken = removed = quietest - frames_.begin() + 1;
  }
  auto chunk = give_out(taken, taken * kFrameSamples);
  discard_front(removed);
  return chunk;
}

std::optional<SpeechChunk> ChunkAssembler::give_out(std::size_t frame_count, std::size_t sample_count) {
  const std::uint64_t speech_frames = std::ranges::count_if(std::span(frames_).first(frame_count), &Frame::is_speech);
  counters_.speech_samples += speech_frames * kFrameSamples;
  if (speech_frames * kFrameMs < settings_.min_speech_ms) return std::nullopt;
  ++counters_.chunks_emitted;
  return SpeechChunk{.samples{buffer_.begin(), buffer_.begin() + sample_count}, .start = buffer_start_};
}

void ChunkAssembler::discard_front(std::size_t frame_count) {
  const std::size_t sample_count = frame_count * kFrameSamples;
  std::shift_left(buffer_.begin(), buffer_.end(), sample_count);
  keep_only(buffer_.size() - sample_count);
  frames_.erase(frames_.begin(), frames_.begin() + frame_count);
  buffer_start_ += sample_count;
}

void ChunkAssembler::keep_only(std::size_t sample_count) {
  const auto rest = std::span(buffer_).subspan(sample_count);
  if (!rest.empty()) tq_base::wipe(rest.data(), rest.size_bytes());
  buffer_.resize(sample_count);
}

std::size_t ChunkAssembler::silence_run() const {
  const auto backwards = frames_ | std::views::reverse;
  return std::ranges::find_if(backwards, &Frame::is_speech) - backwards.begin();
}

}  // namespace tq_desktop::meeting
