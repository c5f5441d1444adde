#include "tq_test/room_noise.hpp"

#include <cmath>
#include <random>

namespace tq_test {
namespace {

/// Paul Kellet's filter: within half a dB of 1/f from 10 Hz up, at 16 kHz.
class PinkFilter {
 public:
  double operator()(double white) {
    b0_ = 0.99886 * b0_ + white * 0.0555179;
    b1_ = 0.99332 * b1_ + white * 0.0750759;
    b2_ = 0.96900 * b2_ + white * 0.1538520;
    b3_ = 0.86650 * b3_ + white * 0.3104856;
    b4_ = 0.55000 * b4_ + white * 0.5329522;
    b5_ = -0.7616 * b5_ - white * 0.0168980;
    const double pink = b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + white * 0.5362;
    b6_ = white * 0.115926;
    return pink;
  }

 private:
  double b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
};

}  // namespace

std::vector<float> room_noise(NoiseColour colour, double seconds, double rms_dbfs, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> white;
  PinkFilter pink;
  std::vector<double> noise(static_cast<std::size_t>(seconds * 16'000));
  for (double& sample : noise) sample = colour == NoiseColour::Pink ? pink(white(random)) : white(random);

  double squares = 0;
  for (const double sample : noise) squares += sample * sample;
  const double gain = std::pow(10, rms_dbfs / 20) / std::sqrt(squares / static_cast<double>(noise.size()));
  std::vector<float> samples;
  samples.reserve(noise.size());
  for (const double sample : noise) samples.push_back(static_cast<float>(sample * gain));
  return samples;
}

}  // namespace tq_test
