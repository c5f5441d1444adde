#pragma once

#include <future>
#include <map>

#include "tq_base/guarded.hpp"
#include "tq_platform/recognizer.hpp"

namespace tq_platform {

/// Reports its scripted events inside the call that brings them about.
class ScriptedRecognizer final : public Recognizer {
 public:
  struct Script {
    /// Any other locale is unavailable.
    std::map<std::string, RecognizerSupport, std::less<>> locales{{"en", RecognizerSupport::OnDevice},
                                                                  {"en-US", RecognizerSupport::OnDevice}};
    std::vector<RecognitionEvent> events_at_start;
    /// With none, the recogniser never answers.
    std::vector<RecognitionEvent> events_at_end{{.result = Transcription{"hello world", true, {0.5f, 1.0f}}}};
    /// When set, a task's end waits for it, as a recogniser may still wind down after it answered.
    std::shared_future<void> wound_down;
  };

  struct TaskRecord {
    RecognitionRequest request;
    std::vector<std::size_t> appended_sizes;
    bool ended = false;
    bool cancelled = false;
    bool gone = false;
  };

  tq_base::Guarded<Script> script;
  tq_base::Guarded<std::vector<TaskRecord>> tasks;

  RecognizerSupport support(std::string_view locale) override;
  std::unique_ptr<RecognitionTask> start(const RecognitionRequest& request,
                                         std::function<void(RecognitionEvent)> handler) override;
};

}  // namespace tq_platform
