#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tq_audio {

inline std::vector<float> sine(double hertz, double amplitude, std::size_t count, std::uint32_t rate = 48'000) {
  std::vector<float> samples(count);
  for (std::size_t index = 0; index < count; ++index) {
    samples[index] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hertz * index / rate));
  }
  return samples;
}

/// The same on every run.
inline std::vector<float> white_noise(float amplitude, std::size_t count) {
  std::minstd_rand random;
  std::uniform_real_distribution<float> spread(-amplitude, amplitude);
  std::vector<float> samples(count);
  for (float& sample : samples) sample = spread(random);
  return samples;
}

}  // namespace tq_audio
