#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq_platform {

enum class RecognizerSupport { Unavailable, ServerOnly, OnDevice };

struct RecognitionRequest {
  std::string locale;
  bool requires_on_device = false;
  /// This and the phrases are wishes, which a recogniser may ignore.
  bool adds_punctuation = false;
  std::vector<std::string> contextual_strings;
  /// The audio comes from a microphone as it is heard, so the recogniser may decode it meanwhile.
  bool is_live = false;
  /// Which one, since each sounds its own way.
  std::string microphone;
  bool operator==(const RecognitionRequest&) const = default;
};

struct Transcription {
  /// All that was heard so far.
  std::string text;
  bool is_final = false;
  /// One for each word or phrase, from 0 to 1; empty when the recogniser gives none.
  std::vector<float> segment_confidences;
};

struct RecognitionError {
  bool no_speech = false;
  std::string description;
};

/// A final result or an error is a task's last event.
struct RecognitionEvent {
  std::optional<Transcription> result;
  std::optional<RecognitionError> error;
};

/// One utterance. Its calls return at once, and may come from any thread. Destroying it abandons the work and may wait
/// for that; the handler is not called afterwards, and must not be the one to destroy it.
class RecognitionTask {
 public:
  virtual ~RecognitionTask() = default;

  /// 16 kHz mono.
  virtual void append(std::span<const float> samples) = 0;
  /// The last event follows, unless the task was cancelled.
  virtual void end_audio() = 0;
  virtual void cancel() = 0;
};

/// The platform's own speech recognition. Safe from any thread; tasks may overlap.
class Recognizer {
 public:
  virtual ~Recognizer() = default;

  /// Quick: it loads nothing. `locale` is as the user's settings have it: "en", "en-US" or "en_US".
  virtual RecognizerSupport support(std::string_view locale) = 0;
  /// Never null: a failure is an event. The handler runs on any thread, one event at a time.
  virtual std::unique_ptr<RecognitionTask> start(const RecognitionRequest& request,
                                                 std::function<void(RecognitionEvent)> handler) = 0;
};

}  // namespace tq_platform
