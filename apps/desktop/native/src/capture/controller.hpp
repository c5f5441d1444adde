#pragma once

#include <array>
#include <optional>

#include "capture/ring.hpp"
#include "capture/system_audio_tap.hpp"
#include "tq_base/json_record.hpp"

namespace tq_native {

/// The values are the modes of the C interface.
enum class MeetingCaptureMode : std::int32_t { MicrophoneOnly, SystemAudioOnly, MicrophoneAndSystemAudio };

struct MeetingTrackHealth {
  bool active = false;
  std::uint64_t total_samples = 0;
  std::uint64_t dropped_samples = 0;
  std::uint64_t buffered_samples = 0;
  /// The largest finite magnitude since the start.
  float peak = 0;
  bool silent_zero_trap = false;

  TQ_JSON_RECORD(MeetingTrackHealth, active, total_samples, dropped_samples, buffered_samples, peak, silent_zero_trap)
};

struct MeetingCaptureHealth {
  bool running = false;
  MeetingTrackHealth microphone;
  MeetingTrackHealth system_audio;
  /// The first failure since the start.
  std::optional<std::string> error;

  TQ_JSON_RECORD(MeetingCaptureHealth, running, microphone, system_audio, error)
};

/// Buffers the two tracks of one meeting at a time until the core drains them. Safe from any thread.
class MeetingCaptureController {
 public:
  /// A minute.
  static constexpr std::size_t kDefaultRingCapacity = 960'000;

  explicit MeetingCaptureController(const tq_platform::Backend& backend,
                                    std::size_t ring_capacity = kDefaultRingCapacity)
      : backend_(backend), ring_capacity_(ring_capacity), tap_(backend) {}

  /// Both sources start or neither does. What a stopped capture left unread is discarded.
  tq_base::Result<void, MeetingCaptureError> start(MeetingCaptureMode mode);
  /// Nothing when the track has no buffer. A track that has failed or stopped can still be drained.
  std::optional<RingRead> read(AudioTrackKind track, std::span<float> destination);
  MeetingCaptureHealth health() const;
  void stop(bool discard_buffered);

 private:
  struct TrackState {
    std::optional<BoundedPCMRing> ring;
    bool active = false;
    float peak = 0;
    bool silent_zero_trap = false;

    MeetingTrackHealth health() const;
  };

  struct State {
    bool running = false;
    TrackState microphone;
    TrackState system_audio;
    std::optional<std::string> error;

    TrackState& track(AudioTrackKind kind) { return kind == AudioTrackKind::Microphone ? microphone : system_audio; }
  };

  bool begin_session(const TapSources& sources);
  void end_session(bool discard_buffered);
  TapCallbacks tap_callbacks();
  void ingest(const AudioPCMChunk& chunk);
  void end_track(AudioTrackKind track, const std::string& error);

  const tq_platform::Backend& backend_;
  const std::size_t ring_capacity_;
  /// Keeps a start and a stop apart. The tap's callbacks never take it.
  std::mutex lifecycle_;
  tq_base::Guarded<State> state_;
  /// Last, so that its callbacks have ended before the state goes.
  SystemAudioTap tap_;
};

}  // namespace tq_native
