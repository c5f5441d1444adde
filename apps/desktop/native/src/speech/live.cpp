#include "speech/live.hpp"

#include "permissions.hpp"

namespace tq_native {

tq_base::Result<std::int64_t, NativeSttFailure> LiveRecognitions::start(const std::string& locale,
                                                                        std::string microphone, double sample_rate) {
  const std::string& name = backend_.phrases.recognizer_name;
  if (is_undecided(*backend_.permissions, tq_platform::Permission::SpeechRecognition)) {
    return std::unexpected(NativeSttFailure{.message = name + " recognition has not been allowed yet"});
  }
  auto live = std::make_shared<Live>(backend_, std::move(microphone), sample_rate);
  const auto started = live->engine.prepare(locale, {}).and_then([&] { return live->engine.start_streaming(nullptr); });
  if (!started) return std::unexpected(as_native_failure(name, started.error()));
  const std::int64_t id = ++last_id_;
  lives_.lock()->emplace(id, std::move(live));
  return id;
}

bool LiveRecognitions::append(std::int64_t id, std::span<const float> samples) {
  const auto live = [&] {
    const auto lives = lives_.lock();
    const auto found = lives->find(id);
    return found == lives->end() ? nullptr : found->second;
  }();
  if (!live) return false;
  // One resampler per recognition, and the order of the audio is kept.
  const auto resampler = live->resampler.lock();
  return live->engine.append_audio_pcm16k_mono(resampler->process(samples)).has_value();
}

NativeSttOutcome LiveRecognitions::finish(std::int64_t id, std::chrono::milliseconds limit) {
  const std::string& name = backend_.phrases.recognizer_name;
  auto live = take(id);
  if (!live) return std::unexpected(as_native_failure(name, {SpeechFailure::SessionNotStarted}));
  // The recogniser may wind down for a while after it answered, so the caller is not its last owner.
  const auto outcome =
      background_.run_within(limit, WhenLate::Stop, [live = std::move(live)](const std::stop_token& stop) {
        const std::stop_callback cancel_when_stopped(stop, [&] { live->engine.cancel(); });
        return live->engine.finish_streaming();
      });
  if (!outcome) return std::unexpected(timed_out(name, limit));
  return outcome->transform_error([&](const SpeechEngineError& error) { return as_native_failure(name, error); });
}

void LiveRecognitions::cancel(std::int64_t id) {
  auto live = take(id);
  if (!live) return;
  live->engine.cancel();
  // The engine's last owner waits for its decoding to stop; the caller must not.
  background_.run_within(std::chrono::nanoseconds(0), WhenLate::LetRun,
                         [live = std::move(live)](const std::stop_token&) mutable {
                           live.reset();
                           return true;
                         });
}

std::shared_ptr<LiveRecognitions::Live> LiveRecognitions::take(std::int64_t id) {
  const auto lives = lives_.lock();
  const auto found = lives->find(id);
  if (found == lives->end()) return nullptr;
  auto live = std::move(found->second);
  lives->erase(found);
  return live;
}

}  // namespace tq_native
