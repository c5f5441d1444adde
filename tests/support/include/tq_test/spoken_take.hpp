#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tq_base/result.hpp"

// Takes spoken in a neural voice, for what the recordings don't hold: any length, any text, pauses anywhere.
namespace tq_test {

enum class Voice {
  Woman,  // en_US-ljspeech-medium
  Man,    // en_US-john-medium
};

/// The words between two marks, or between a mark and a sentence's end, and when they sound.
struct SpokenPiece {
  /// As the script wrote them, with their punctuation.
  std::string text;
  double start = 0;
  double end = 0;
};

struct SpokenTake {
  /// 16 kHz mono, peaking at -6 dBFS.
  std::vector<float> samples;
  /// What was said, as the script wrote it without its marks.
  std::string text;
  /// In order; the silence of a pause lies between two pieces.
  std::vector<SpokenPiece> pieces;

  double seconds() const { return static_cast<double>(samples.size()) / 16'000; }
};

/// The script spoken as written, but for its marks: "{0.8}" alone is 0.8 s of silence there (at the start, between
/// words or sentences, at the end), "un{0.8}believable" pauses inside the word, and "{-20dB}Denver." says that one word
/// 20 dB softer. Sentences follow each other without a pause unless the script puts one, and each is said in one breath
/// before it is cut at its marks, so that a pause inside it keeps the sentence's flow. The voice is loaded from the
/// model hub, and each take is made once and kept in the user's cache. The error is why there is none: the hub can't be
/// reached. In CI that ends the test as failed instead, since there the voice must be had.
tq_base::Result<SpokenTake, std::string> spoken_take(Voice voice, std::string_view script);

}  // namespace tq_test
