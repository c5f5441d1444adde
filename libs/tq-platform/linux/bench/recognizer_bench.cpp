#include <future>

#include "sphinx/recognizer.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"

namespace {

using tq_platform::RecognitionEvent;

/// From the end of the audio to the text, when the whole take is handed over at the release.
TQ_BENCHMARK(RecognizerReleaseToText) {
  const auto recognizer = tq_platform::sphinx::make_recognizer(TQ_SPEECH_MODELS "/en-us");
  const auto& recording = tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0890");
  const auto transcribe = [&] {
    std::promise<RecognitionEvent> heard;
    const auto task = recognizer->start({.locale = "en-US"}, [&](RecognitionEvent event) { heard.set_value(event); });
    task->append(recording.samples);
    task->end_audio();
    if (const auto event = heard.get_future().get(); !event.result) tq_test::abandon("the recogniser heard nothing");
  };
  transcribe();
  return {.what = "Release to text, on-device recogniser, real 5 s",
          .figure = tq_test::median_ms(5, transcribe),
          .target = tq_test::at_most(150)};
}

}  // namespace
