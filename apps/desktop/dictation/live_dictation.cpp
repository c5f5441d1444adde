#include "dictation/live_dictation.hpp"

#include "state/speech_engine.hpp"
#include "tq_base/log.hpp"

namespace tq_desktop {

using tq_types::DictationMode;

LiveDictation::LiveDictation(AppState& state, Frontend& frontend, const RecorderActivity& recorder,
                             std::shared_ptr<tq_platform::AudioCapture> audio)
    : state_(state), frontend_(frontend), recorder_(recorder), audio_(std::move(audio)), feedback_(state, frontend) {}

CommandResult<LiveDictationStatus> LiveDictation::start(DictationMode mode) {
  auto recording = recording_.lock();
  if (recording->take) return recording->take->status();
  auto take = open_take(*recording, mode);
  if (!take) {
    feedback_.failed(mode, take.error());
    return std::unexpected(take.error());
  }

  recording->take = std::move(*take);
  // Beside the capture, which opened first: loading a model takes longer than most people wait before speaking.
  const ResolvedSttBackend backend = resolve_stt_backend(state_);
  prepare_stt_backend(state_, backend);
  transcribe_take_at_pauses(state_, *recording->take, backend, giving_way_);
  feedback_.recording(recording->take->status());
  recording->take->start_metering(std::bind_front(&DictationFeedback::meter, &feedback_));
  if (state_.audio_capture_config.copy().duck_system_audio) {
    // Even a duck that reports failure may have lowered something.
    recording->has_ducked = true;
    static_cast<void>(state_.bridge->set_audio_ducking(true));
  }
  return recording->take->status();
}

CommandResult<std::unique_ptr<Take>> LiveDictation::open_take(const Recording& recording, DictationMode mode) {
  if (recording.is_shut_down) return refuse("Quelvo is quitting.");
  if (!recorder_.is_idle())
    return refuse("A meeting is being recorded or processed. Stop or cancel it before dictating.");
  TQ_CHECK(ensure_mode_has_a_model(state_, mode));
  return Take::start(state_, audio_.get(), mode);
}

std::unique_ptr<Take> LiveDictation::end_take(Recording& recording) {
  if (recording.take) recording.take->end();
  if (std::exchange(recording.has_ducked, false) && !state_.bridge->set_audio_ducking(false)) {
    tq_base::log::warn("tq_desktop::dictation", "output volume not restored");
  }
  return std::move(recording.take);
}

std::future<CommandResult<StopLiveDictationResult>> LiveDictation::stop(StopOptions options) {
  std::promise<CommandResult<StopLiveDictationResult>> promise;
  auto answer = promise.get_future();
  auto recording = recording_.lock();
  auto take = end_take(*recording);
  if (!take) {
    const CommandError error("no active dictation recording");
    feedback_.failed(state_.hotkey_config.copy().mode, error);
    promise.set_value(std::unexpected(error));
    return answer;
  }

  feedback_.processing(take->status().mode);
  finisher_.post([this, take = std::move(take), options = std::move(options), promise = std::move(promise)]() mutable {
    promise.set_value(finish(*take, options));
    keep_until_ended(*recording_.lock(), *take);
  });
  return answer;
}

CommandResult<StopLiveDictationResult> LiveDictation::finish(const Take& take, const StopOptions& options) {
  auto delivery = deliver_take(state_, take, options);
  if (delivery) frontend_.emit(event::kDictationResult, tq_base::to_json(delivery->result));

  if (const auto failure = delivery ? delivery->storage_failure : delivery.error()) {
    announce_ending([&] { feedback_.failed(take.status().mode, *failure); });
    return std::unexpected(*failure);
  }
  announce_ending([&] { feedback_.finished(delivery->result); });
  return std::move(delivery->result);
}

void LiveDictation::announce_ending(const std::function<void()>& announce) {
  const auto recording = recording_.lock();
  announce();
  // The next take may have begun meanwhile, and an open microphone must never look closed.
  if (recording->take) feedback_.recording(recording->take->status());
}

void LiveDictation::keep_until_ended(Recording& recording, Take& take) {
  std::erase_if(recording.stopped, [](const auto& stopped) { return !stopped->is_running(); });
  if (auto stopped = take.leave_transcriptions_at_pauses(); stopped && stopped->is_running())
    recording.stopped.push_back(std::move(stopped));
}

void LiveDictation::cancel() {
  auto recording = recording_.lock();
  const auto take = end_take(*recording);
  if (take) keep_until_ended(*recording, *take);
  feedback_.cancelled(take ? take->status().mode : state_.hotkey_config.copy().mode);
}

bool LiveDictation::unless_recording(const std::function<void()>& action) {
  const auto recording = recording_.lock();
  if (!recording->take) action();
  return !recording->take;
}

void LiveDictation::shut_down() {
  {
    auto recording = recording_.lock();
    recording->is_shut_down = true;
    if (const auto take = end_take(*recording)) {
      keep_until_ended(*recording, *take);
      feedback_.cancelled(take->status().mode);
    }
  }
  finisher_.finish();
  // A stopped engine may still be ending, and nothing waits for it.
  const auto stopped = std::move(recording_.lock()->stopped);
  for (const auto& speculation : stopped) speculation->let_go();
}

}  // namespace tq_desktop
