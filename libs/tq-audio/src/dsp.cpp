#include "tq_audio/dsp.hpp"

#include <numbers>

#include "level.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_audio::dsp {
namespace {

using tq_types::kSpeechSampleRate;
using tq_types::WhisperModeConfig;

constexpr std::uint32_t kDenoiseRate = 48'000;

/// Over digital silence a filter's state would decay into subnormal numbers, which are slow to compute with, and stay
/// there. It is cleared at this level, 300 dB down.
constexpr float kNegligible = 1e-15f;

/// Second-order Butterworth, in transposed direct form II.
void high_pass(std::span<float> samples, float cutoff_hz, float sample_rate) {
  const float w0 = 2.0f * std::numbers::pi_v<float> * cutoff_hz / sample_rate;
  const float cosine = std::cos(w0);
  const float alpha = std::sin(w0) / std::numbers::sqrt2_v<float>;
  const float a0 = 1.0f + alpha;
  const float b0 = (1.0f + cosine) / 2.0f / a0;
  const float b1 = -(1.0f + cosine) / a0;
  const float feedback1 = 2.0f * cosine / a0;
  const float feedback2 = (1.0f - alpha) / a0;

  float z1 = 0, z2 = 0;
  for (float& sample : samples) {
    const float x = sample;
    if (x == 0 && std::abs(z1) + std::abs(z2) < kNegligible) [[unlikely]]
      z1 = z2 = 0;
    const float y = b0 * x + z1;
    z1 = b1 * x + feedback1 * y + z2;
    z2 = b0 * x - feedback2 * y;
    sample = finite_or_zero(y);
  }
}

float max_gain_of(const WhisperModeConfig& mode) {
  return mode.enabled ? std::pow(10.0f, std::clamp(mode.agc_target_gain_db, 0.0f, 42.0f) / 20.0f) : 1.0f;
}

/// Lifts quiet speech, which the suppressor would take for noise.
float pre_gain_for(const Level& level, const WhisperModeConfig& mode) {
  constexpr float kQuietRms = 0.03f, kWantedRms = 0.04f, kMostGain = 8.0f, kHighestPeak = 0.65f;
  if (!mode.enabled || !mode.enable_spectral_denoise || level.rms() >= kQuietRms) return 1.0f;
  return std::max(1.0f,
                  std::min({kWantedRms / level.rms(), max_gain_of(mode), kMostGain, kHighestPeak / level.peak()}));
}

AudioResult<Samples> denoise_to_16khz(std::span<const float> samples, std::uint32_t sample_rate) {
  TQ_TRY(const Samples noisy, resample_mono(samples, sample_rate, kDenoiseRate));
  return resample_mono(denoise_48khz_mono(noisy), kDenoiseRate, kSpeechSampleRate);
}

/// The gain falls fast and rises slowly, so that neither a loud word clips nor a pause swells.
void control_gain(std::span<float> samples, float ceiling) {
  constexpr float kWantedRms = 0.16f;
  // Time constants of 25 ms, 5 ms and 80 ms at 16 kHz.
  constexpr float kEnvelopeWeight = 0.9975031f, kFallWeight = 0.9875778f, kRiseWeight = 0.99921906f;

  float mean_square = 0, gain = 1;
  for (float& sample : samples) {
    const float x = finite_or_zero(sample);
    mean_square = mean_square * kEnvelopeWeight + x * x * (1.0f - kEnvelopeWeight);
    if (mean_square < kNegligible * kNegligible) mean_square = 0;
    const float rms = std::sqrt(mean_square);
    const float target = rms <= kDigitalSilence ? 1.0f : std::clamp(kWantedRms / rms, 1.0f, ceiling);
    const float weight = target < gain ? kFallWeight : kRiseWeight;
    gain = gain * weight + target * (1.0f - weight);
    sample = x * gain;
  }
}

float soft_limit(float sample) {
  constexpr float kKnee = 0.8f, kRoom = 0.18f, kCeiling = 0.98f;
  const float magnitude = std::abs(sample);
  if (magnitude <= kKnee) return sample;
  return std::copysign(std::min(kKnee + kRoom * std::tanh((magnitude - kKnee) / kRoom), kCeiling), sample);
}

}  // namespace

AudioResult<Samples> WhisperDspProcessor::process_to_16khz(std::span<const float> samples,
                                                           std::uint32_t sample_rate) const {
  if (sample_rate == 0) return fail(AudioError::Resample, "input sample rate must be non-zero");

  Samples take(samples.size());
  std::ranges::transform(samples, take.begin(), finite_or_zero);
  const auto rate = static_cast<float>(sample_rate);
  if (highpass_hz > 0 && highpass_hz < 0.45f * rate) high_pass(take, highpass_hz, rate);

  const Level level(take);
  if (level.rms() < kDigitalSilence) return resample_mono(take, sample_rate, kSpeechSampleRate);

  const float pre_gain = pre_gain_for(level, whisper_mode);
  for (float& sample : take) sample *= pre_gain;

  TQ_TRY(Samples speech, whisper_mode.enable_spectral_denoise ? denoise_to_16khz(take, sample_rate)
                                                              : resample_mono(take, sample_rate, kSpeechSampleRate));
  if (const float ceiling = max_gain_of(whisper_mode) / pre_gain; ceiling > 1) control_gain(speech, ceiling);
  for (float& sample : speech) sample = soft_limit(finite_or_zero(sample));
  return speech;
}

}  // namespace tq_audio::dsp
