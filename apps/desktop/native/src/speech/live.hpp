#pragma once

#include <map>

#include "capture/resampler.hpp"
#include "speech/one_shot.hpp"

namespace tq_native {

/// Dictations recognised while they are spoken, each on an engine of its own, known to the C interface by number.
class LiveRecognitions {
 public:
  LiveRecognitions(const tq_platform::Backend& backend, BackgroundTasks& background)
      : backend_(backend), background_(background) {}

  /// Audio of `sample_rate` from the microphone named. Fails while speech recognition has not been allowed: the
  /// one-shot path asks first.
  tq_base::Result<std::int64_t, NativeSttFailure> start(const std::string& locale, std::string microphone,
                                                        double sample_rate);
  /// False for a recognition that is unknown or over.
  bool append(std::int64_t id, std::span<const float> samples);
  /// Ends the audio, waits at most `limit` for the text, and forgets the recognition.
  NativeSttOutcome finish(std::int64_t id, std::chrono::milliseconds limit);
  /// Forgets it at once: its decoding winds down in the background.
  void cancel(std::int64_t id);

 private:
  struct Live {
    Live(const tq_platform::Backend& backend, std::string microphone, double sample_rate)
        : engine(backend, {.require_on_device = true, .is_live = true, .microphone = std::move(microphone)}),
          resampler(StreamingResampler16k(sample_rate)) {}

    SFSpeechRecognizerEngine engine;
    tq_base::Guarded<StreamingResampler16k> resampler;
  };

  std::shared_ptr<Live> take(std::int64_t id);

  const tq_platform::Backend& backend_;
  BackgroundTasks& background_;
  tq_base::Guarded<std::map<std::int64_t, std::shared_ptr<Live>>> lives_;
  std::atomic<std::int64_t> last_id_ = 0;
};

}  // namespace tq_native
