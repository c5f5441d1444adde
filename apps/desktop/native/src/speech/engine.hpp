#pragma once

#include <functional>
#include <span>

#include "main_thread.hpp"
#include "tq_base/clock.hpp"
#include "tq_base/enum_names.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/result.hpp"
#include "tq_platform/backend.hpp"
#include "tq_platform/recognizer.hpp"

namespace tq_native {

inline constexpr std::string_view kDefaultLocale = "en-US";

struct SpeechTranscriptSegment {
  /// All that was heard so far.
  std::string text;
  bool is_final = false;
  std::optional<float> confidence;
  std::uint64_t elapsed_ms = 0;
};

enum class SpeechFailure {
  TranscriptionFailed,
  AuthorizationDenied,
  RecognizerUnavailable,
  OnDeviceRecognitionUnavailable,
  SessionAlreadyActive,
  SessionNotStarted,
  NoSpeechDetected,
};
TQ_ENUM_NAMES(SpeechFailure, "transcriptionFailed", "authorizationDenied", "recognizerUnavailable",
              "onDeviceRecognitionUnavailable", "sessionAlreadyActive", "sessionNotStarted", "noSpeechDetected")

struct SpeechEngineError {
  SpeechFailure kind{};
  /// Only for `TranscriptionFailed`.
  std::string message;

  std::string to_string() const;
};

template <class T>
using SpeechResult = tq_base::Result<T, SpeechEngineError>;

struct SpeechOptions {
  bool require_on_device = false;
  bool adds_punctuation = false;
  /// The audio is appended as the user speaks into this microphone.
  bool is_live = false;
  std::string microphone;
};

/// One session at a time with the platform's recogniser: start, append, then finish or cancel. Safe from any thread.
/// It has no time limit of its own.
class SFSpeechRecognizerEngine {
 public:
  /// Gets every result, partial or final, on the recogniser's thread.
  using PartialHandler = std::function<void(const SpeechTranscriptSegment&)>;

  SFSpeechRecognizerEngine(const tq_platform::Backend& backend, SpeechOptions options);
  ~SFSpeechRecognizerEngine();

  SpeechResult<void> prepare(std::string locale, std::vector<std::string> contextual_strings);
  /// Prepares for the default locale when nothing is prepared yet.
  SpeechResult<void> start_streaming(PartialHandler on_partial);
  /// Audio that comes after the final result is dropped.
  SpeechResult<void> append_audio_pcm16k_mono(std::span<const float> samples);
  /// Waits for the final result. After an error or a cancel, the text heard so far takes its place.
  SpeechResult<SpeechTranscriptSegment> finish_streaming();
  /// Never waits.
  void cancel();

 private:
  using Outcome = SpeechResult<SpeechTranscriptSegment>;

  struct Session {
    tq_base::Instant start;
    std::string latest_text;
    /// What came while nobody was waiting.
    std::optional<Outcome> outcome;
    std::optional<SemaphoreBox<Outcome>> waiter;
  };

  struct State {
    /// For the next session.
    tq_platform::RecognitionRequest request;
    bool prepared = false;
    /// Tells the events of the newest session from those of earlier ones.
    std::uint64_t generation = 0;
    std::optional<Session> session;
    /// Outlives its session: destroying it may wait, and its own handler may not.
    std::shared_ptr<tq_platform::RecognitionTask> task;
  };

  SpeechResult<void> check_support(const tq_platform::RecognitionRequest& request) const;
  SpeechResult<void> open_session(State& state) const;
  void handle(std::uint64_t generation, tq_base::Instant start, const PartialHandler& on_partial,
              const tq_platform::RecognitionEvent& event);
  SpeechTranscriptSegment latest_text_as_final(const Session& session) const;
  static void conclude(State& state, Outcome outcome);

  const tq_platform::Backend& backend_;
  /// Never held across a call of the task, whose handler takes it.
  tq_base::Guarded<State> state_;
};

}  // namespace tq_native
