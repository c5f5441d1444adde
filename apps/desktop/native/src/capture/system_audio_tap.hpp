#pragma once

#include <functional>
#include <vector>

#include "capture/chunk.hpp"
#include "capture/errors.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/result.hpp"
#include "tq_platform/backend.hpp"

namespace tq_native {

struct TapSources {
  bool microphone = false;
  bool system_audio = false;
  std::vector<std::int32_t> excluded_pids;
};

/// They run on the audio threads and the tap's own, so they must be quick and must not use the tap.
struct TapCallbacks {
  std::function<void(const AudioPCMChunk&)> on_chunk;
  std::function<void(AudioTrackKind, AudioPermissionStatus)> on_permission_status;
  /// The track has ended for good; the other goes on.
  std::function<void(AudioTrackKind, const std::string& message)> on_error;
};

/// Records the microphone and what the machine plays, as two tracks of 16 kHz mono. It follows a change of microphone.
class SystemAudioTap {
 public:
  explicit SystemAudioTap(const tq_platform::Backend& backend);
  ~SystemAudioTap();

  /// Replaces a capture that runs. After a failure nothing does.
  tq_base::Result<void, SystemAudioTapError> start(const TapSources& sources, TapCallbacks callbacks);
  /// No callback runs after it has returned.
  void stop();

 private:
  class Capture;

  const tq_platform::Backend& backend_;
  tq_base::Guarded<std::unique_ptr<Capture>> capture_;
};

}  // namespace tq_native
