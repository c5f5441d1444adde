#include "tq_notetaker/speakers.hpp"

#include <algorithm>
#include <cmath>
#include <format>

namespace tq_notetaker {
namespace {

constexpr std::size_t kMaxSpeakers = 8;
constexpr std::size_t kFewestSamples = 16;
constexpr float kSilentRms = 0.0001f;
constexpr float kSameVoiceDistance = 0.25f;

}  // namespace

tq_types::SpeakerLabel SpeakerRole::to_speaker_label() const {
  if (const auto* named = std::get_if<Named>(&who)) return {named->speaker_id, named->display_name, false};
  if (const auto* remote = std::get_if<Remote>(&who)) {
    const auto number = std::max<std::uint64_t>(remote->number, 1);
    return {std::format("speaker_{}", number), std::format("Speaker{}", number), false};
  }
  return {"you", "You", true};
}

tq_types::SpeakerLabel RemoteSpeakers::assign_remote_speaker(std::span<const float> samples) {
  const auto voice = profile_of(samples);
  return SpeakerRole{SpeakerRole::Remote{voice ? merge_or_add(*voice) + 1 : 1}}.to_speaker_label();
}

std::optional<RemoteSpeakers::SpeakerProfile> RemoteSpeakers::profile_of(std::span<const float> samples) {
  if (samples.size() < kFewestSamples) return std::nullopt;
  float squares = 0, steps = 0, crossings = 0, previous = samples.front();
  for (const float sample : samples) {
    squares += sample * sample;
    steps += std::abs(sample - previous);
    crossings += (sample < 0) != (previous < 0) ? 1.0f : 0.0f;
    previous = sample;
  }
  const auto count = static_cast<float>(samples.size());
  const float rms = std::sqrt(squares / count);
  if (rms < kSilentRms) return std::nullopt;
  return SpeakerProfile{.zero_crossing_rate = crossings / count,
                        .roughness = std::min(steps / count / rms, 2.0f) * 0.5f};
}

std::size_t RemoteSpeakers::merge_or_add(const SpeakerProfile& voice) {
  const auto distance = [&](const SpeakerProfile& known) {
    return std::hypot(known.zero_crossing_rate - voice.zero_crossing_rate, known.roughness - voice.roughness);
  };
  const auto nearest = std::ranges::min_element(profiles_, {}, distance);
  if (profiles_.empty() || (distance(*nearest) > kSameVoiceDistance && profiles_.size() < kMaxSpeakers)) {
    profiles_.push_back(voice);
    return profiles_.size() - 1;
  }
  const auto merged = static_cast<float>(nearest->count++);
  nearest->zero_crossing_rate = (voice.zero_crossing_rate + nearest->zero_crossing_rate * merged) / (merged + 1);
  nearest->roughness = (voice.roughness + nearest->roughness * merged) / (merged + 1);
  return nearest - profiles_.begin();
}

}  // namespace tq_notetaker
