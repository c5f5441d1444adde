#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tq_desktop_rig/sound.hpp"
#include "tq_e2e/driven_app.hpp"
#include "tq_e2e/user_desktop.hpp"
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

/// What one release gave: the wait until the editor showed the text, and the dictation's record.
struct Release {
  double ms = 0;
  Json record;
};

/// Dictates `take` and waits, at most `limit`, until the editor's text changes. Each figure goes to the log too, since
/// a slow one hides behind the median; and what was heard of how much, since a busy engine may cost the capture a
/// block.
Release release_to_text(UserDesktop& desktop, DrivenApp& app, tq_desktop_rig::TargetApp& editor,
                        const tq_desktop_rig::Sound& take, std::chrono::milliseconds limit = std::chrono::seconds(20));

/// What whisper.cpp's own program took for a take, and what it heard.
struct ProgramRun {
  double ms = 0;
  std::string words;
};

/// The weights that Quelvo loads of `model`: its quantized copy where there is one.
std::filesystem::path loaded_weights(const std::filesystem::path& model);

/// whisper-cli on `take` with `weights`, with the same greedy decoding as ours and the whole window, as people run
/// it; its start and its model's load are in the time.
ProgramRun whisper_program(const std::filesystem::path& weights, const tq_desktop_rig::Sound& take);

}  // namespace tq_e2e::bench
