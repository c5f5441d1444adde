#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tq_base/json_record.hpp"
#include "tq_types/error.hpp"

namespace tq_os_bridge {

enum class MeetingTrack : std::int32_t { Microphone = 0, SystemAudio = 1 };

struct MeetingCaptureRead {
  /// 16 kHz mono, oldest first; possibly none.
  std::vector<float> samples;
  /// How many samples the track had produced before these. It jumps where audio was dropped.
  std::uint64_t start_index = 0;
};

struct MeetingTrackHealth {
  bool active = false;
  std::uint64_t total_samples = 0;
  std::uint64_t dropped_samples = 0;
  std::uint64_t buffered_samples = 0;
  /// The largest magnitude since the start.
  float peak = 0;
  /// The track has been delivering nothing but digital silence.
  bool silent_zero_trap = false;

  bool operator==(const MeetingTrackHealth&) const = default;

  static constexpr std::string_view kJsonName = "MeetingTrackHealth";
  void json_fields(auto& fields) {
    fields.add("active", active, {.defaulted = true});
    fields.add("total_samples", total_samples, {.defaulted = true});
    fields.add("dropped_samples", dropped_samples, {.defaulted = true});
    fields.add("buffered_samples", buffered_samples, {.defaulted = true});
    fields.add("peak", peak, {.defaulted = true});
    fields.add("silent_zero_trap", silent_zero_trap, {.defaulted = true});
  }
};

struct MeetingCaptureHealth {
  bool running = false;
  MeetingTrackHealth microphone;
  MeetingTrackHealth system_audio;
  /// The first failure since the start.
  std::optional<std::string> error;

  bool operator==(const MeetingCaptureHealth&) const = default;

  static constexpr std::string_view kJsonName = "MeetingCaptureHealth";
  void json_fields(auto& fields) {
    fields.add("running", running, {.defaulted = true});
    fields.add("microphone", microphone, {.defaulted = true});
    fields.add("system_audio", system_audio, {.defaulted = true});
    fields.add("error", error);
  }
};

/// One running capture, with one owner. Each track keeps its last 60 s. Destroying the session discards what is still
/// buffered, and only then can another start.
class MeetingCaptureSession {
 public:
  virtual ~MeetingCaptureSession() = default;

  /// Never waits for audio. Fails for a track that is not part of the capture.
  virtual tq_types::TqResult<MeetingCaptureRead> read(MeetingTrack track, std::size_t max_samples) = 0;
  virtual MeetingCaptureHealth health() = 0;
  /// What is buffered stays readable.
  virtual void stop() = 0;
};

/// For the status words of `OsPermissionsSnapshot`.
constexpr bool permission_is_granted(std::string_view status) { return status == "authorized" || status == "granted"; }

}  // namespace tq_os_bridge
