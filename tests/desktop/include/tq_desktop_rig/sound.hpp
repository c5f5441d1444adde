#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tq_desktop_rig {

/// Mono samples.
struct Sound {
  std::vector<float> samples;
  std::uint32_t sample_rate = 16000;
};

/// A synthetic voice at 16 kHz, with a little silence on both sides.
Sound speech(const std::string& words);

/// The platform's recogniser gets every word of this one right.
inline const std::string clear_sentence = "please send me the report by friday";

/// A sine wave at 48 kHz.
Sound tone(double hertz, double seconds, double amplitude = 0.5);

/// The amplitude of one frequency in the tenth of a second where it is strongest.
double strength_of(double hertz, std::span<const float> samples, std::uint32_t sample_rate);

}  // namespace tq_desktop_rig
