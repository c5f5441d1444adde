#pragma once

#include <cstdint>
#include <vector>

// What a microphone hears in a room where nobody speaks.
namespace tq_test {

enum class NoiseColour { White, Pink };

/// 16 kHz noise of that RMS level in dBFS, the same for the same seed.
std::vector<float> room_noise(NoiseColour colour, double seconds, double rms_dbfs, std::uint32_t seed = 1);

}  // namespace tq_test
