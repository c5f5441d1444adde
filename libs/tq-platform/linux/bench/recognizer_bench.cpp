#include <algorithm>
#include <format>
#include <future>
#include <map>
#include <ranges>
#include <thread>

#include "sphinx/recognizer.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"

namespace {

using tq_platform::RecognitionEvent;

constexpr std::size_t kTenth = 1600;

/// Hands the samples over a tenth of a second at a time, at the pace of speech when `paced`, and gives what was heard
/// and how long the end of the audio waited for it.
std::pair<std::string, double> hear(tq_platform::Recognizer& recognizer, std::span<const float> samples, bool live,
                                    bool paced) {
  std::promise<RecognitionEvent> heard;
  const auto task =
      recognizer.start({.locale = "en-US", .is_live = live}, [&](RecognitionEvent event) { heard.set_value(event); });
  for (std::size_t at = 0; at < samples.size(); at += kTenth) {
    task->append(samples.subspan(at, std::min(kTenth, samples.size() - at)));
    if (paced) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  double waited = 0;
  const auto event = [&] {
    const auto ended = std::chrono::steady_clock::now();
    task->end_audio();
    auto event = heard.get_future().get();
    waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ended).count();
    return event;
  }();
  return {event.result ? event.result->text : "", waited};
}

double median(std::vector<double> figures) {
  std::ranges::sort(figures);
  return figures[figures.size() / 2];
}

/// From the end of the audio to the text, when the take was heard as it was spoken, after one take that measured the
/// microphone; beside the same take handed over whole at the release.
TQ_BENCHMARK(RecognizerReleaseToText) {
  const auto recognizer = tq_platform::sphinx::make_recognizer(TQ_SPEECH_MODELS "/en-us");
  const auto& recording = tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0890");
  hear(*recognizer, tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0880").samples, true, false);
  std::vector<double> live, whole;
  for (int run = 0; run < 5; ++run) {
    live.push_back(hear(*recognizer, recording.samples, true, true).second);
    whole.push_back(hear(*recognizer, recording.samples, false, false).second);
  }
  return {.what = "Release to text, on-device recogniser, real 5 s heard live, against the whole take",
          .figure = median(live),
          .reference = median(whole),
          .target = tq_test::at_most(150)};
}

/// From the end of the audio to the text, for the first take of a fresh start: a new recogniser for each of the real
/// recordings, heard live, against the same take decoded whole at its end as the first take was before.
TQ_BENCHMARK(RecognizerFirstTake) {
  std::vector<double> live, whole;
  std::size_t live_errors = 0, whole_errors = 0;
  for (const auto& recording : tq_test::real_recordings()) {
    const auto [live_text, live_wait] =
        hear(*tq_platform::sphinx::make_recognizer(TQ_SPEECH_MODELS "/en-us"), recording.samples, true, true);
    const auto [whole_text, whole_wait] =
        hear(*tq_platform::sphinx::make_recognizer(TQ_SPEECH_MODELS "/en-us"), recording.samples, false, false);
    live.push_back(live_wait);
    whole.push_back(whole_wait);
    live_errors += tq_test::word_errors(recording.words, live_text);
    whole_errors += tq_test::word_errors(recording.words, whole_text);
  }
  return {.what = std::format("Release to text, first take of a fresh start, the real recordings heard live ({} word "
                              "errors) against decoded whole ({})",
                              live_errors, whole_errors),
          .figure = median(live),
          .reference = median(whole),
          .target = tq_test::at_most(150)};
}

/// The word errors of first takes, summed over the real recordings and averaged over starts a few milliseconds apart:
/// a start later by a quarter of a frame already moves the whole decode's count by several words.
TQ_BENCHMARK(RecognizerFirstTakeWordErrors) {
  constexpr std::size_t starts[] = {0, 40, 80, 120};
  double live = 0, whole = 0;
  for (const std::size_t start : starts) {
    for (const auto& recording : tq_test::real_recordings()) {
      const auto samples = std::span(recording.samples).subspan(start);
      const auto heard_live =
          hear(*tq_platform::sphinx::make_recognizer(TQ_SPEECH_MODELS "/en-us"), samples, true, true);
      const auto heard_whole =
          hear(*tq_platform::sphinx::make_recognizer(TQ_SPEECH_MODELS "/en-us"), samples, false, false);
      live += tq_test::word_errors(recording.words, heard_live.first);
      whole += tq_test::word_errors(recording.words, heard_whole.first);
    }
  }
  return {.what = "Word errors in 92 words, first takes starting up to 7.5 ms later: heard live against decoded whole",
          .figure = live / std::size(starts),
          .reference = whole / std::size(starts),
          .unit = "words",
          .target = tq_test::at_most_times_reference(1)};
}

/// Every take, heard live once another take of its microphone was, against the same take decoded whole.
TQ_BENCHMARK(RecognizerWordErrors) {
  std::map<char, std::unique_ptr<tq_platform::Recognizer>> microphones;
  for (const auto& recording : tq_test::real_recordings() | std::views::reverse) {
    auto& recognizer = microphones[recording.name.front()];
    if (recognizer) continue;
    recognizer = tq_platform::sphinx::make_recognizer(TQ_SPEECH_MODELS "/en-us");
    hear(*recognizer, recording.samples, true, false);
  }
  std::size_t live = 0, whole = 0;
  for (const auto& recording : tq_test::real_recordings()) {
    auto& recognizer = *microphones[recording.name.front()];
    whole += tq_test::word_errors(recording.words, hear(recognizer, recording.samples, false, false).first);
    live += tq_test::word_errors(recording.words, hear(recognizer, recording.samples, true, false).first);
  }
  return {.what = "Word errors in 92 words, on-device recogniser: heard live against decoded whole",
          .figure = static_cast<double>(live),
          .reference = static_cast<double>(whole),
          .unit = "words",
          .target = tq_test::at_most_times_reference(1)};
}

}  // namespace
