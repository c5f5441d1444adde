#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include "tq_desktop_rig/sound.hpp"
#include "tq_test/real_speech.hpp"

// What the end-to-end benchmarks time a take with.
namespace tq_e2e::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> figures) {
  std::ranges::sort(figures);
  return figures[figures.size() / 2];
}

/// A person's take, with the pauses that a hold of the key has around it: people let go a little after the last word.
inline tq_desktop_rig::Sound held_take(const tq_test::Recording& recording) {
  tq_desktop_rig::Sound voice{.samples = std::vector<float>(16'000 / 4)};
  voice.samples.append_range(recording.samples);
  voice.samples.resize(voice.samples.size() + 16'000 * 4 / 10);
  return voice;
}

}  // namespace tq_e2e::bench
