#include "whisper_window.hpp"

#include <algorithm>
#include <cmath>

namespace tq_stt::local {
namespace {

constexpr int kFramesPerSecond = 50;
constexpr int kWholeWindow = 30 * kFramesPerSecond;
constexpr double kSampleRate = 16'000;

struct Fit {
  int width;
  bool multilingual;
  int floor, margin;
};

// Measured on real speech against the whole window, with this engine's decoding. base.en made fewer errors with a
// floor of 256 frames; base made one more with that, and as many as the whole window with 640. tiny.en made more
// with every floor and margin tried, and looped with a margin of 32, so it keeps the whole window, as do the sizes not
// measured.
constexpr Fit kFits[] = {{512, false, 256, 128}, {512, true, 640, 128}};
constexpr int kLeastMargin = 128;

/// Fast speech is about five tokens a second; a looping model makes dozens.
constexpr double kMostTokensPerSecond = 10;
constexpr std::size_t kSpareTokens = 16;
/// A phrase said this often in a row, over at least that many tokens, was not said. Should it have been, the whole
/// window only costs time, and hears it again.
constexpr std::size_t kMostRepeats = 3, kLeastRepeatedTokens = 6, kLongestPhrase = 32;

bool repeats_a_phrase(std::span<const whisper_token> tokens) {
  for (std::size_t length = 1; length <= kLongestPhrase && 2 * length <= tokens.size(); ++length) {
    for (std::size_t start = 0; start + 2 * length <= tokens.size(); ++start) {
      std::size_t repeats = 1;
      while (start + (repeats + 1) * length <= tokens.size() &&
             std::ranges::equal(tokens.subspan(start, length), tokens.subspan(start + repeats * length, length))) {
        ++repeats;
      }
      if (repeats > kMostRepeats && repeats * length >= kLeastRepeatedTokens) return true;
    }
  }
  return false;
}

int frames_of(std::size_t samples) {
  return static_cast<int>(std::ceil(static_cast<double>(samples) / kSampleRate * kFramesPerSecond));
}

}  // namespace

bool fills_one_window_at_most(std::size_t samples) { return frames_of(samples) + kLeastMargin < kWholeWindow; }

std::optional<int> fitted_window(std::size_t samples, int model_width, bool multilingual) {
  const auto fit = std::ranges::find_if(
      kFits, [&](const Fit& fit) { return fit.width == model_width && fit.multilingual == multilingual; });
  if (fit == std::end(kFits) || !fills_one_window_at_most(samples)) return std::nullopt;
  return std::max(fit->floor, frames_of(samples) + fit->margin);
}

bool ran_away(std::span<const whisper_token> text_tokens, std::size_t samples) {
  const double seconds = static_cast<double>(samples) / kSampleRate;
  const auto most = static_cast<std::size_t>(std::ceil(seconds * kMostTokensPerSecond)) + kSpareTokens;
  return text_tokens.size() > most || repeats_a_phrase(text_tokens);
}

}  // namespace tq_stt::local
