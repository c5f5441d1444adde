#include <format>
#include <string>
#include <vector>

#include "testing/whisper_stream.hpp"
#include "tq_base/log.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/openmp_spinning.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/seam_faults.hpp"
#include "tq_test/spoken_take.hpp"
#include "tq_test/trained_whisper_model.hpp"

// Takes in a real voice heard as a stream by Whisper base, against the same model on the whole take.
namespace tq_desktop {
namespace {

using tq_test::must;

// As the application does first in `main`.
[[maybe_unused]] const bool started_again = (tq_stt::start_with_brief_openmp_spinning(), true);

const std::string_view kLead =
    "{0.3} The fishermen had caught so much that the boat sat low in the water. {0.4} It was a long day, said the "
    "old woman on the pier. {0.4} Her grandson laughed and carried the {0.7} heaviest basket all the way up the hill. "
    "{0.4} ";

/// Each with its last sentence end 1 to 4 s before the release, where the stream has the least time to mend a seam.
std::vector<std::string> endings_late_in_the_take() {
  return {
      std::string(kLead) + "At the top he sat down. {0.4} They will need the keys. {0.6}",
      std::string(kLead) + "At the top he sat down on a bench. {0.4} It was late. {0.6}",
      std::string(kLead) + "At the top he sat down. {0.4} They will need the keys {0.8} before the meeting. {0.6}",
      std::string(kLead) + "At the top he sat down. {0.5} Nobody noticed until the morning. {0.6}",
      std::string(kLead) + "At the top he sat down. {0.4} Then he looked back. {0.4} The village was quiet. {0.6}",
      "{0.3} When I walked down the street the smell of {0.65} fresh bread came from the bakery. {0.4} Last week "
      "somebody left the coffee machine {0.9} running all night. {0.4} So please check the kitchen. {0.4} Turn off "
      "the lights. {0.6}",
      "{0.3} When I walked down the street the smell of {0.65} fresh bread came from the bakery. {0.4} Last week "
      "somebody left the coffee machine {0.9} running all night. {0.4} So please check the kitchen. {0.4} Turn off "
      "the lights in the hall",
      "{0.3} The council met on Monday and talked for a long time about the new road. {0.4} They put it to a vote "
      "{0.8} at the next meeting. {0.4} The meeting took place in the school hall. {0.3} Everybody came. {0.6}",
      "{0.3} The council met on Monday and talked for a long time about the new road. {0.4} They put it to a vote "
      "{0.8} at the next meeting. {0.4} The meeting took place. {0.3} Everybody came {0.7} and stayed late. {0.6}",
      "{0.3} We will have to be more {1.0} careful with the nets next time. {0.4} The weather is changing. {0.4} "
      "Bring a coat. {0.3} And some food. {0.6}",
  };
}

struct Engine {
  std::filesystem::path model = must(tq_test::trained_whisper_model("openai/whisper-base"));
  std::shared_ptr<tq_stt::local::WhisperModelKeeper> models = std::make_shared<tq_stt::local::WhisperModelKeeper>();

  tq_stt::local::EmbeddedWhisperProvider whisper() const {
    return tq_stt::local::EmbeddedWhisperProvider("whisper-base", model, false, models);
  }
  std::string whole(std::span<const float> samples) const {
    return must(whisper().transcribe({.samples = samples, .language = "en"}, {})).text;
  }
};

TQ_BENCHMARK(StreamSentenceEndsLateInTheTake) {
  const Engine engine;
  std::size_t faults = 0, whole_faults = 0, takes = 0;
  for (const auto voice : {tq_test::Voice::Woman, tq_test::Voice::Man}) {
    for (const std::string& script : endings_late_in_the_take()) {
      const auto take = tq_test::spoken_take(voice, script);
      if (!take) tq_test::abandon(take.error());
      const std::string whole = engine.whole(take->samples);
      const std::string streamed = streamed_by_whisper(engine.whisper(), take->samples);
      const auto ours = tq_test::seam_faults_beyond(script, take->text, streamed, whole);
      whole_faults += tq_test::seam_faults(script, take->text, whole).size();
      for (const auto& fault : ours) tq_base::log::warn("bench", "fault", {{"fault", fault}, {"heard", streamed}});
      faults += ours.size();
      ++takes;
    }
  }
  return {.what = std::format("Words and sentence ends split, doubled, lost or made at the pauses of {} takes in two "
                              "voices, whose last sentence ends 1 to 4 s before the release, that Whisper base heard "
                              "right on the whole take, against its own faults there",
                              takes),
          .figure = static_cast<double>(faults),
          .reference = static_cast<double>(whole_faults),
          .unit = "",
          .target = tq_test::at_most(0)};
}

}  // namespace
}  // namespace tq_desktop
