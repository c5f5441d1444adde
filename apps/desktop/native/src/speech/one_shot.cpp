#include "speech/one_shot.hpp"

#include <format>

#include "permissions.hpp"
#include "tq_base/wipe.hpp"

namespace tq_native {
namespace {

constexpr std::size_t kChunkSamples = 3200;

/// What it gives after a stop is never read.
SpeechResult<SpeechTranscriptSegment> recognize(const tq_platform::Backend& backend, std::span<const float> samples,
                                                const std::string& locale, SpeechOptions options,
                                                const std::stop_token& stop) {
  request_if_undecided(*backend.permissions, tq_platform::Permission::SpeechRecognition, stop);
  if (stop.stop_requested()) return {};
  SFSpeechRecognizerEngine engine(backend, options);
  TQ_CHECK(engine.prepare(locale, {}));
  TQ_CHECK(engine.start_streaming(nullptr));
  // Cancelling ends the session, so the next append fails, or the wait for the result ends.
  const std::stop_callback cancel_when_stopped(stop, [&] { engine.cancel(); });
  for (std::size_t start = 0; start < samples.size(); start += kChunkSamples) {
    TQ_CHECK(engine.append_audio_pcm16k_mono(samples.subspan(start, std::min(kChunkSamples, samples.size() - start))));
  }
  return engine.finish_streaming();
}

}  // namespace

NativeSttFailure as_native_failure(const std::string& recognizer_name, const SpeechEngineError& error) {
  const bool no_speech = error.kind == SpeechFailure::NoSpeechDetected;
  return {no_speech,
          std::format("{} error: {}", recognizer_name, no_speech ? "no speech detected" : error.to_string())};
}

NativeSttFailure timed_out(const std::string& recognizer_name, std::chrono::milliseconds limit) {
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
  return {.message = std::format("{} recognition timed out after {}s", recognizer_name, seconds)};
}

NativeSttOutcome run_native_stt(const tq_platform::Backend& backend, BackgroundTasks& background,
                                const NativeSttRequest& request) {
  const auto outcome = background.run_within(
      request.limit, WhenLate::Stop,
      [&backend, samples = tq_base::WipedVector<float>(request.samples.begin(), request.samples.end()),
       locale = request.locale, options = request.options](const std::stop_token& stop) {
        return recognize(backend, samples, locale, options, stop);
      });

  const std::string& name = backend.phrases.recognizer_name;
  if (!outcome) return std::unexpected(timed_out(name, request.limit));
  return outcome->transform_error([&](const SpeechEngineError& error) { return as_native_failure(name, error); });
}

}  // namespace tq_native
