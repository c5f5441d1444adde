#include "whisper_window.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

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
// frames, and twice as many with 256. tiny.en made more with every floor and margin tried, and looped with a margin of
// 32, so it keeps the whole window, as do the sizes not measured. Again with Q8_0 weights and flash attention, on 39
// takes of 429 words against whisper-cli's f16 with its whole window: tiny.en 52 with 512, 35 with 768, 34 with 1024
// and 32 with the whole window, against 33. small, on those 39 takes against whisper-cli's 23 errors with f16 and its
// whole window: with Q4_0 weights 19 with the whole window, 18 with 768, 17 with 640 and 19 with 512; with Q8_0 20 with
// 1024, 17 with 768 and 17 with 512. small with Q4_0 and 384 made as few errors, 16 to 18, but beside other work it
// wrote a phone number and a possessive otherwise than whisper-cli on the same takes, so its floor stays there. With
// 512 it wrote every form that whisper-cli wrote in 72 hearings of dictated times, sums, addresses and quotations. base
// keeps the whole window: it tips written forms with any window fitted to it. In 264 hearings of those dictations from
// starts 5 ms apart, whisper-cli wrote 351 forms; base with Q8_0 left out 17 of them with a floor of 1152
// ("example dot com", "5551234567", "330" for "3.30"), 9 with 1280 and 5 with the whole window, those 5 where
// whisper-cli itself misheard the address; given the same 16 bits that whisper-cli reads, the whole window left out
// none. Its word errors in the 429 words: 23 with 1152, 27 with 1280, 28 with 1024 and 24 with the whole window,
// against whisper-cli's 24.
constexpr Fit kFits[] = {{512, false, 512, 128}, {768, true, 512, 128}};
// The stretches of a long take that follow its start have what was said before them as their prompt. Measured with
// whisper-cli on 18 such stretches of 224 words, one or two sentences with quiet around them, each with the sentences
// before it as the prompt: base made 25 errors with a floor of 512, 12 with 768 and 10 with 1152 or the whole window.
// With 768 the encoder takes a third less. small was not measured so, and keeps base's floor there rather than its own.
constexpr Fit kContinuingFits[] = {{512, true, 768, 128}, {768, true, 768, 128}};
constexpr int kLeastMargin = 128;

/// Fast speech is about five tokens a second; a looping model makes dozens.
constexpr double kMostTokensPerSecond = 10;
constexpr std::size_t kSpareTokens = 16;
/// Slow speech made 1.7 tokens for each second that sounded; a decode that stopped a sentence early, far fewer.
constexpr double kLeastTokensPerSoundingSecond = 1.25;
/// A phrase said this often in a row, over at least that many tokens, or a long one said twice, may not have been said.
constexpr std::size_t kMostRepeats = 3, kLeastRepeatedTokens = 6, kLongestPhrase = 32, kLeastPhraseSaidTwice = 8;

/// Blocks of 20 ms below -46 dBFS: no word is so soft, and a quiet room stays below it.
constexpr std::size_t kBlock = 320;
constexpr double kQuietRms = 0.005;
/// A noisy room sounds in every block, and its quietest tenth is as loud as its noise. A voice is 12 dB above that.
constexpr double kNoiseShare = 0.1, kVoiceOverNoise = 4;
/// A syllable: the voice rising 6 dB from the dip before it. Fluent speech runs some together, a word said over and
/// over hardly ever.
constexpr double kSyllableRise = 2;

/// What the take holds of a voice.
struct Voice {
  double sounding_seconds = 0;
  std::size_t syllables = 0;
};

std::vector<double> block_levels(std::span<const float> samples) {
  std::vector<double> levels;
  for (std::size_t start = 0; start < samples.size(); start += kBlock) {
    const auto block = samples.subspan(start, std::min(kBlock, samples.size() - start));
    double squares = 0;
    for (const double sample : block) squares += sample * sample;
    levels.push_back(std::sqrt(squares / static_cast<double>(block.size())));
  }
  return levels;
}

double noise_level(std::vector<double> levels) {
  if (levels.empty()) return 0;
  const auto quietest = levels.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(levels.size()) * kNoiseShare);
  std::ranges::nth_element(levels, quietest);
  return *quietest;
}

Voice voice_in(std::span<const float> samples) {
  const std::vector<double> levels = block_levels(samples);
  const double noise = noise_level(levels);
  const double voiced = std::max(kQuietRms, noise * kVoiceOverNoise);
  Voice voice;
  // Each syllable is counted as it rises from a dip, and the next only once the level has fallen from its peak.
  bool rising = true;
  double dip = noise, peak = 0;
  for (const double level : levels) {
    if (level >= voiced) voice.sounding_seconds += kBlock / kSampleRate;
    if (rising) {
      dip = std::min(dip, level);
      if (level >= voiced && level >= dip * kSyllableRise) {
        ++voice.syllables;
        rising = false;
        peak = level;
      }
    } else {
      peak = std::max(peak, level);
      if (level * kSyllableRise <= peak) {
        rising = true;
        dip = level;
      }
    }
  }
  return voice;
}

/// A phrase said again and again, or a long one said twice, where the take has too few syllables for all that it says:
/// one for each short word, and for every two tokens of a longer phrase and of the rest. A quarter may run together.
bool repeats_beyond_the_voice(std::span<const whisper_token> tokens, std::size_t syllables) {
  const auto is_beyond = [&](std::size_t length, std::size_t repeats) {
    const std::size_t needed = repeats * ((length + 1) / 2) + (tokens.size() - repeats * length) / 2;
    return 4 * syllables < 3 * needed;
  };
  for (std::size_t length = 1; length <= kLongestPhrase && 2 * length <= tokens.size(); ++length) {
    for (std::size_t start = 0; start + 2 * length <= tokens.size(); ++start) {
      std::size_t repeats = 1;
      while (start + (repeats + 1) * length <= tokens.size() &&
             std::ranges::equal(tokens.subspan(start, length), tokens.subspan(start + repeats * length, length))) {
        ++repeats;
      }
      const bool is_repetition = (repeats > kMostRepeats && repeats * length >= kLeastRepeatedTokens) ||
                                 (repeats > 1 && length >= kLeastPhraseSaidTwice);
      if (is_repetition && is_beyond(length, repeats)) return true;
    }
  }
  return false;
}

int frames_of(std::size_t samples) {
  return static_cast<int>(std::ceil(static_cast<double>(samples) / kSampleRate * kFramesPerSecond));
}

}  // namespace

bool fills_one_window_at_most(std::size_t samples) { return frames_of(samples) + kLeastMargin < kWholeWindow; }

std::optional<int> fitted_window(std::size_t samples, int model_width, bool multilingual, bool goes_on) {
  const auto fitting = [&](const Fit& fit) { return fit.width == model_width && fit.multilingual == multilingual; };
  const Fit* fit = std::ranges::find_if(kFits, fitting);
  if (goes_on) {
    if (const Fit* continuing = std::ranges::find_if(kContinuingFits, fitting); continuing != std::end(kContinuingFits))
      fit = continuing;
  }
  if (fit == std::end(kFits) || !fills_one_window_at_most(samples)) return std::nullopt;
  return std::max(fit->floor, frames_of(samples) + fit->margin);
}

bool needs_a_new_state(std::optional<int> last, int next) {
  constexpr int kRowsRoundedTo = 256;
  return last && *last != next && next % kRowsRoundedTo != 0;
}

bool ran_away(std::span<const whisper_token> text_tokens, std::span<const float> samples) {
  const double seconds = static_cast<double>(samples.size()) / kSampleRate;
  const auto most = static_cast<std::size_t>(std::ceil(seconds * kMostTokensPerSecond)) + kSpareTokens;
  const Voice voice = voice_in(samples);
  const double least = voice.sounding_seconds * kLeastTokensPerSoundingSecond;
  return text_tokens.size() > most || static_cast<double>(text_tokens.size()) < least ||
         repeats_beyond_the_voice(text_tokens, voice.syllables);
}

}  // namespace tq_stt::local
