#include "speech/engine.hpp"

#include <numeric>

#include "quoted.hpp"
#include "tq_platform/permissions.hpp"

namespace tq_native {
namespace {

using tq_platform::RecognitionEvent;
using enum SpeechFailure;

std::unexpected<SpeechEngineError> fail(SpeechFailure kind, std::string message = {}) {
  return std::unexpected(SpeechEngineError{kind, std::move(message)});
}

std::optional<float> average_confidence(const std::vector<float>& confidences) {
  if (confidences.empty()) return std::nullopt;
  return std::accumulate(confidences.begin(), confidences.end(), 0.0f) / static_cast<float>(confidences.size());
}

}  // namespace

std::string SpeechEngineError::to_string() const {
  const std::string_view name = tq_base::enum_name(kind);
  return kind == TranscriptionFailed ? with_quoted_text(name, message) : std::string(name);
}

SFSpeechRecognizerEngine::SFSpeechRecognizerEngine(const tq_platform::Backend& backend, SpeechOptions options)
    : backend_(backend),
      state_(State{.request = {.locale = std::string(kDefaultLocale),
                               .requires_on_device = options.require_on_device,
                               .adds_punctuation = options.adds_punctuation,
                               .is_live = options.is_live,
                               .microphone = std::move(options.microphone)}}) {}

SFSpeechRecognizerEngine::~SFSpeechRecognizerEngine() {
  // The task's handler uses the state until the task has gone.
  const auto task = std::move(state_.lock()->task);
}

SpeechResult<void> SFSpeechRecognizerEngine::prepare(std::string locale, std::vector<std::string> contextual_strings) {
  const auto state = state_.lock();
  tq_platform::RecognitionRequest request = state->request;
  request.locale = std::move(locale);
  request.contextual_strings = std::move(contextual_strings);
  const auto supported = check_support(request);
  // A recogniser that was prepared earlier stays in use.
  if (supported || !state->prepared) state->request = std::move(request);
  if (supported) state->prepared = true;
  return supported;
}

SpeechResult<void> SFSpeechRecognizerEngine::start_streaming(PartialHandler on_partial) {
  std::shared_ptr<tq_platform::RecognitionTask> previous_task;
  auto state = state_.lock();
  TQ_CHECK(open_session(*state));
  previous_task = std::move(state->task);
  const auto request = state->request;
  const std::uint64_t generation = state->generation;
  const tq_base::Instant start = state->session->start;

  state.unlock();
  std::shared_ptr<tq_platform::RecognitionTask> task = backend_.recognizer->start(
      request, [=, this](const RecognitionEvent& event) { handle(generation, start, on_partial, event); });
  state.lock();
  if (state->session && state->generation == generation) state->task.swap(task);
  state.unlock();
  return {};
}

SpeechResult<void> SFSpeechRecognizerEngine::append_audio_pcm16k_mono(std::span<const float> samples) {
  auto state = state_.lock();
  if (!state->session) return fail(SessionNotStarted);
  const auto task = state->session->outcome ? nullptr : state->task;
  state.unlock();
  if (task && !samples.empty()) task->append(samples);
  return {};
}

SpeechResult<SpeechTranscriptSegment> SFSpeechRecognizerEngine::finish_streaming() {
  auto state = state_.lock();
  if (state->session && state->session->outcome) return *std::exchange(state->session, std::nullopt)->outcome;
  if (!state->session || !state->task) return fail(SessionNotStarted);

  const SemaphoreBox<Outcome> waiter;
  if (const auto older = std::exchange(state->session->waiter, waiter)) {
    older->put(fail(TranscriptionFailed, "Superseded by new finishStreaming call"));
  }
  const auto task = state->task;
  state.unlock();
  task->end_audio();
  return waiter.take();
}

void SFSpeechRecognizerEngine::cancel() {
  auto state = state_.lock();
  const auto session = std::exchange(state->session, std::nullopt);
  const auto task = state->task;
  state.unlock();
  if (!session) return;
  if (task && !session->outcome) task->cancel();
  if (session->waiter) session->waiter->put(latest_text_as_final(*session));
}

SpeechResult<void> SFSpeechRecognizerEngine::check_support(const tq_platform::RecognitionRequest& request) const {
  using enum tq_platform::RecognizerSupport;
  const auto support = backend_.recognizer->support(request.locale);
  if (support == Unavailable) return fail(RecognizerUnavailable);
  if (request.requires_on_device && support != OnDevice) return fail(OnDeviceRecognitionUnavailable);
  return {};
}

SpeechResult<void> SFSpeechRecognizerEngine::open_session(State& state) const {
  if (state.session) return fail(SessionAlreadyActive);
  if (!state.prepared) TQ_CHECK(check_support(state.request));
  state.prepared = true;
  if (is_refused(backend_.permissions->status(tq_platform::Permission::SpeechRecognition))) {
    return fail(AuthorizationDenied);
  }
  ++state.generation;
  state.session = Session{.start = backend_.clock->instant()};
  return {};
}

void SFSpeechRecognizerEngine::handle(std::uint64_t generation, tq_base::Instant start,
                                      const PartialHandler& on_partial, const RecognitionEvent& event) {
  const auto segment = event.result.transform([&](const tq_platform::Transcription& result) {
    return SpeechTranscriptSegment{result.text, result.is_final, average_confidence(result.segment_confidences),
                                   backend_.clock->elapsed_ms_since(start)};
  });
  if (segment && on_partial) on_partial(*segment);

  const auto state = state_.lock();
  if (!state->session || state->generation != generation || state->session->outcome) return;
  if (segment) state->session->latest_text = segment->text;
  if (segment && segment->is_final) return conclude(*state, *segment);
  if (!event.error) return;
  if (!state->session->latest_text.empty()) return conclude(*state, latest_text_as_final(*state->session));
  conclude(*state,
           event.error->no_speech ? fail(NoSpeechDetected) : fail(TranscriptionFailed, event.error->description));
}

SpeechTranscriptSegment SFSpeechRecognizerEngine::latest_text_as_final(const Session& session) const {
  return {.text = session.latest_text, .is_final = true, .elapsed_ms = backend_.clock->elapsed_ms_since(session.start)};
}

void SFSpeechRecognizerEngine::conclude(State& state, Outcome outcome) {
  if (!state.session->waiter) {
    state.session->outcome = std::move(outcome);
    return;
  }
  state.session->waiter->put(std::move(outcome));
  state.session.reset();
}

}  // namespace tq_native
