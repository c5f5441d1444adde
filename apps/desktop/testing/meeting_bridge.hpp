#pragma once

#include <atomic>
#include <deque>
#include <functional>

#include "tq_os_bridge/simulated.hpp"

namespace tq_desktop {

/// The simulated bridge, with a meeting capture and a recogniser that a test stages.
class MeetingBridge : public tq_os_bridge::SimulatedOsBridge {
 public:
  using Track = tq_os_bridge::MeetingTrack;
  using Transcript = tq_types::TqResult<tq_os_bridge::MeetingChunkTranscript>;

  struct Device {
    /// What waits to be read, by track.
    std::deque<tq_os_bridge::MeetingCaptureRead> blocks[2];
    std::uint64_t produced[2] = {};
    tq_os_bridge::MeetingCaptureHealth health{.running = true};
    std::optional<std::string> read_error;
    int open_captures = 0;
  };

  /// Adds a steady signal to the track. A level above 0.02 is speech.
  void play(Track track, double seconds, float level);
  /// Two seconds of speech, and the pause that ends a chunk.
  void say(Track track = Track::Microphone);
  /// Lets the track run on unread.
  void lose(Track track, std::uint64_t samples);

  tq_base::Guarded<Device> device;
  /// Given the number of the call, from 1. At first it hears "sentence 1", "sentence 2" and so on.
  tq_base::Guarded<std::function<Transcript(int)>> recognizer{
      [](int call) { return Transcript({"sentence " + std::to_string(call)}); }};
  std::atomic<int> recognizer_calls = 0;
  std::atomic<bool> has_recognizer = true;
  /// Runs while the permissions are asked for, and while the capture starts.
  tq_base::Guarded<std::function<void()>> during_prompt{[] {}};
  tq_base::Guarded<std::function<void()>> during_capture_start{[] {}};

  bool supports_meeting_capture() override { return true; }
  bool on_device_stt_available(std::string_view) override { return has_recognizer; }
  tq_types::TqResult<tq_os_bridge::OsPermissionsSnapshot> request_meeting_permissions(bool, bool) override;
  tq_types::TqResult<std::unique_ptr<tq_os_bridge::MeetingCaptureSession>> start_meeting_capture(bool, bool) override;
  Transcript transcribe_meeting_chunk(std::span<const float>, std::string_view) override;
};

}  // namespace tq_desktop
