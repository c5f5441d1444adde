#pragma once

#include <functional>
#include <thread>

#include "dictation/events.hpp"
#include "state/command_error.hpp"
#include "tq_audio/capture.hpp"

namespace tq_desktop {

/// What the microphone heard, as 16 kHz speech.
struct Speech {
  tq_audio::Samples samples;
  std::uint64_t duration_ms = 0;
  /// Why the take ended before the user ended it; what came after was not heard.
  std::optional<std::string> cut_short;
};

/// One recording, from the press of the hotkey on. Destroying it closes the microphone and wipes the sound.
class Take {
 public:
  /// Called on the take's own thread. The flag says that the take is so long that its start is being cut.
  using MeterHandler = std::function<void(const DictationMeterEvent&, bool is_losing_its_start)>;

  /// Opens the microphone before all else, so that no word is missed.
  static CommandResult<std::unique_ptr<Take>> start(AppState& state, tq_platform::AudioCapture* audio,
                                                    tq_types::DictationMode mode);

  const LiveDictationStatus& status() const { return status_; }

  /// Reports the level about every 75 ms until the take ends.
  void start_metering(MeterHandler on_meter);

  /// Ends the take and keeps its sound. Quick: the signal processing is left to `speech`.
  void end();

  /// Of a take that has ended. Refuses one that is not worth transcribing, and says why.
  CommandResult<Speech> speech() const;

 private:
  struct Ending {
    tq_audio::Samples samples;
    std::uint32_t sample_rate = 0;
    std::optional<std::string> stream_error;
    bool was_silent = false;
    bool was_muted = false;
  };

  Take(AppState& state, tq_audio::capture::AudioCaptureStream stream) : state_(state), stream_(std::move(stream)) {}

  DictationMeterEvent read_meter() const;

  AppState& state_;
  std::optional<tq_audio::capture::AudioCaptureStream> stream_;
  const tq_base::Instant started_ = state_.clock.instant();
  tq_types::WhisperModeConfig whisper_mode_;
  LiveDictationStatus status_;
  Ending ending_;
  /// Last, so that it has ended before the stream goes.
  std::jthread meter_;
};

}  // namespace tq_desktop
