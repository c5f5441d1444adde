#include "tq_desktop_rig/sound.hpp"

#include <complex>
#include <cstring>
#include <numbers>

#include "tq_desktop_rig/programs.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_desktop_rig {
namespace {

double phase_at(std::size_t index, double hertz, std::uint32_t sample_rate) {
  return 2 * std::numbers::pi * hertz * static_cast<double>(index) / sample_rate;
}

}  // namespace

Sound speech(const std::string& words) {
  const tq_test::TempDir folder;
  const std::string wav = folder / "speech.wav";
  run("flite", {"-voice", "awb", "-t", words, "-o", wav});
  const auto bytes = run("sox", {wav, "-t", "f32", "-r", "16000", "-c", "1", "-", "pad", "0.4", "0.4"});
  Sound sound{.samples = std::vector<float>(bytes.size() / sizeof(float))};
  std::memcpy(sound.samples.data(), bytes.data(), sound.samples.size() * sizeof(float));
  return sound;
}

Sound tone(double hertz, double seconds, double amplitude) {
  Sound sound{.sample_rate = 48000};
  const auto count = static_cast<std::size_t>(seconds * sound.sample_rate);
  for (std::size_t i = 0; i < count; ++i) {
    sound.samples.push_back(static_cast<float>(amplitude * std::sin(phase_at(i, hertz, sound.sample_rate))));
  }
  return sound;
}

double strength_of(double hertz, std::span<const float> samples, std::uint32_t sample_rate) {
  const std::size_t window = sample_rate / 10;
  double strongest = 0;
  for (; samples.size() >= window; samples = samples.subspan(window)) {
    std::complex<double> sum;
    for (std::size_t i = 0; i < window; ++i)
      sum += std::polar(1.0, phase_at(i, hertz, sample_rate)) * double{samples[i]};
    strongest = std::max(strongest, 2 * std::abs(sum) / static_cast<double>(window));
  }
  return strongest;
}

}  // namespace tq_desktop_rig
