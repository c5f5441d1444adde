#pragma once

#include <span>
#include <variant>
#include <vector>

#include "tq_types/notetaker.hpp"

namespace tq_notetaker {

struct SpeakerRole {
  struct LocalUser {};
  struct Remote {
    std::uint64_t number = 1;
  };
  struct Named {
    std::string speaker_id;
    std::string display_name;
  };

  std::variant<LocalUser, Remote, Named> who;

  tq_types::SpeakerLabel to_speaker_label() const;
};

/// Tells up to eight remote voices apart, by how often and how sharply their samples change.
class RemoteSpeakers {
 public:
  /// Silence, and too few samples to judge, count as the first speaker.
  tq_types::SpeakerLabel assign_remote_speaker(std::span<const float> samples);

 private:
  struct SpeakerProfile {
    std::uint64_t count = 1;
    float zero_crossing_rate = 0;
    float roughness = 0;
  };

  static std::optional<SpeakerProfile> profile_of(std::span<const float> samples);
  std::size_t merge_or_add(const SpeakerProfile& voice);

  std::vector<SpeakerProfile> profiles_;
};

}  // namespace tq_notetaker
