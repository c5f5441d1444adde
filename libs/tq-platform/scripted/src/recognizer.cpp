#include "tq_platform/scripted/recognizer.hpp"

namespace tq_platform {
namespace {

using Handler = std::function<void(RecognitionEvent)>;

class ScriptedTask final : public RecognitionTask {
 public:
  ScriptedTask(ScriptedRecognizer& recognizer, std::size_t index, Handler handler)
      : recognizer_(recognizer), index_(index), handler_(std::move(handler)) {}

  ~ScriptedTask() override {
    if (const auto wound_down = recognizer_.script.lock()->wound_down; wound_down.valid()) wound_down.wait();
    recognizer_.tasks.lock()->at(index_).gone = true;
  }

  void append(std::span<const float> samples) override {
    recognizer_.tasks.lock()->at(index_).appended_sizes.push_back(samples.size());
  }

  void end_audio() override {
    const auto events = recognizer_.script.lock()->events_at_end;
    for (const RecognitionEvent& event : events) handler_(event);
    recognizer_.tasks.lock()->at(index_).ended = true;
  }

  void cancel() override { recognizer_.tasks.lock()->at(index_).cancelled = true; }

 private:
  ScriptedRecognizer& recognizer_;
  std::size_t index_;
  Handler handler_;
};

}  // namespace

RecognizerSupport ScriptedRecognizer::support(std::string_view locale) {
  const auto now = script.lock();
  const auto found = now->locales.find(locale);
  return found == now->locales.end() ? RecognizerSupport::Unavailable : found->second;
}

std::unique_ptr<RecognitionTask> ScriptedRecognizer::start(const RecognitionRequest& request, Handler handler) {
  const auto events = script.lock()->events_at_start;
  for (const RecognitionEvent& event : events) handler(event);
  const auto records = tasks.lock();
  records->push_back({request});
  return std::make_unique<ScriptedTask>(*this, records->size() - 1, std::move(handler));
}

}  // namespace tq_platform
