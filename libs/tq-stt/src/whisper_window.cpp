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

// Measured on real speech against whisper-cli's whole window, with this engine's decoding and reruns, on 90 takes of
// 956 words: bare, with quiet around them, and one after another. base.en made no more errors with a floor of 512
// frames, and twice as many with 256. base made 66 with 768, 92 with 896, 57 with 1024 and 56 with 1280, against
// whisper-cli's 56 (and 66 with the whole window). tiny.en made more with every floor and margin tried, and looped with
// a margin of 32, so it keeps the whole window, as do the sizes not measured. Again with Q8_0 weights and flash
// attention, on 39 takes of 429 words against whisper-cli's f16 with its whole window: base made 31 with 768, 28 with
// 1024, 23 with 1152 and 27 with 1280, against 24; tiny.en 52 with 512, 35 with 768, 34 with 1024 and 32 with the whole
// window, against 33.
constexpr Fit kFits[] = {{512, false, 512, 128}, {512, true, 1152, 128}};
constexpr int kLeastMargin = 128;

/// Fast speech is about five tokens a second; a looping model makes dozens.
constexpr double kMostTokensPerSecond = 10;
constexpr std::size_t kSpareTokens = 16;
/// Slow speech made 1.7 tokens for each second that sounded; a decode that stopped a sentence early, far fewer.
constexpr double kLeastTokensPerSoundingSecond = 1.25;
/// A phrase said this often in a row, over at least that many tokens, or a long one said twice, was not said. Should
/// it have been, the whole window only costs time, and hears it again.
constexpr std::size_t kMostRepeats = 3, kLeastRepeatedTokens = 6, kLongestPhrase = 32, kLeastPhraseSaidTwice = 8;

/// Blocks of 20 ms below -46 dBFS: no word is so soft, and a quiet room stays below it.
constexpr std::size_t kBlock = 320;
constexpr double kQuietRms = 0.005;

bool repeats_a_phrase(std::span<const whisper_token> tokens) {
  for (std::size_t length = 1; length <= kLongestPhrase && 2 * length <= tokens.size(); ++length) {
    for (std::size_t start = 0; start + 2 * length <= tokens.size(); ++start) {
      std::size_t repeats = 1;
      while (start + (repeats + 1) * length <= tokens.size() &&
             std::ranges::equal(tokens.subspan(start, length), tokens.subspan(start + repeats * length, length))) {
        ++repeats;
      }
      if (repeats > kMostRepeats && repeats * length >= kLeastRepeatedTokens) return true;
      if (repeats > 1 && length >= kLeastPhraseSaidTwice) return true;
    }
  }
  return false;
}

double sounding_seconds(std::span<const float> samples) {
  std::size_t sounding = 0;
  for (std::size_t start = 0; start < samples.size(); start += kBlock) {
    const auto block = samples.subspan(start, std::min(kBlock, samples.size() - start));
    double squares = 0;
    for (const double sample : block) squares += sample * sample;
    if (std::sqrt(squares / static_cast<double>(block.size())) >= kQuietRms) sounding += block.size();
  }
  return static_cast<double>(sounding) / kSampleRate;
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

bool ran_away(std::span<const whisper_token> text_tokens, std::span<const float> samples) {
  const double seconds = static_cast<double>(samples.size()) / kSampleRate;
  const auto most = static_cast<std::size_t>(std::ceil(seconds * kMostTokensPerSecond)) + kSpareTokens;
  const double least = sounding_seconds(samples) * kLeastTokensPerSoundingSecond;
  return text_tokens.size() > most || static_cast<double>(text_tokens.size()) < least || repeats_a_phrase(text_tokens);
}

}  // namespace tq_stt::local
