#include <gmock/gmock.h>

#include <format>
#include <ranges>

#include "testing/whisper_stream.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/openmp_spinning.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/seam_faults.hpp"
#include "tq_test/spoken_take.hpp"
#include "tq_test/trained_whisper_model.hpp"

// Takes in a real voice heard as a stream by Whisper base, as the pause watch hands them on, against the same model on
// the whole take.
namespace tq_desktop {
namespace {

using tq_test::must;
using tq_test::plain_words;

// As the application does first in `main`, so that Whisper's threads wait at their barriers as they do there.
[[maybe_unused]] const bool started_again = (tq_stt::start_with_brief_openmp_spinning(), true);

class StreamWithWhisper : public testing::Test {
 protected:
  void SetUp() override {
    const auto trained = tq_test::trained_whisper_model("openai/whisper-base");
    if (!trained) GTEST_SKIP() << trained.error();
    model = *trained;
  }

  tq_types::SttTranscriptionResult whole(std::span<const float> samples) const {
    const tq_types::SttAudioInput input{.samples = samples, .language = "en"};
    return must(engine().transcribe(input, {}));
  }

  std::string streamed(std::span<const float> samples) const { return streamed_by_whisper(engine(), samples); }

  tq_stt::local::EmbeddedWhisperProvider engine() const {
    return tq_stt::local::EmbeddedWhisperProvider("whisper-base", model, false, models);
  }

  std::filesystem::path model;
  const std::shared_ptr<tq_stt::local::WhisperModelKeeper> models =
      std::make_shared<tq_stt::local::WhisperModelKeeper>();
};

TEST_F(StreamWithWhisper, PausesInsideSentencesDoubleNoWordAndKeepTheWords) {
  const std::string_view scripts[] = {
      "{0.3} The fishermen had caught {0.8} so much that the boat sat low in the water. {0.4} It was "
      "un{0.9}believable, said the old woman on the pier. {0.4} We will have to be more {1.0} careful with the nets "
      "next time. {0.4} Her grandson laughed and carried the {0.7} heaviest basket all the way up the hill. {0.4} "
      "At the top he sat down on a bench and looked back at the {1.1} village below. {0.4}",
      "{0.3} When I walked down the street the smell of {0.65} fresh bread came from the bakery. {0.4} They will "
      "need the keys {1.2} before the meeting on Thursday. {0.4} Last week somebody left the coffee machine {0.9} "
      "running all night, and nobody noticed until the morning. {0.4} So please check the {0.6} kitchen before you "
      "leave, and turn off the {0.75} lights in the hall. {0.4}",
  };
  for (const std::string_view script : scripts) {
    const auto take = tq_test::spoken_take(tq_test::Voice::Woman, script);
    if (!take) GTEST_SKIP() << take.error();
    const std::string heard = streamed(take->samples);
    const std::string reference = whole(take->samples).text;
    SCOPED_TRACE(std::format("streamed: {}\nwhole: {}", heard, reference));
    // Whisper itself may double a word it mishears; the seams add none.
    const auto doubled = [](std::string_view text) {
      const auto words = plain_words(text);
      return std::ranges::count_if(words | std::views::adjacent<2>,
                                   [](const auto& pair) { return std::get<0>(pair) == std::get<1>(pair); });
    };
    EXPECT_LE(doubled(heard), doubled(reference));
    // A stop lost or made at a pause inside a sentence still comes in about one run in three on two loaded cores, as
    // Whisper hears a stretch with its prompt: `PausesInsideSentencesSeamFaults` measures it through the program.
    for (const auto& fault : tq_test::seam_faults_beyond(script, take->text, heard, reference))
      RecordProperty("seam_fault", fault);
    // A stretch heard on its own may hear a word or two otherwise than the whole take, as the threads' count tips it
    // ("It will need" for "They will need"): a seam's fault shows above, a lost stretch here.
    EXPECT_LE(tq_test::word_errors(take->text, heard), tq_test::word_errors(take->text, reference) + 2);
  }
}

TEST_F(StreamWithWhisper, ASoftLastWordArrives) {
  const auto take =
      tq_test::spoken_take(tq_test::Voice::Man, "{0.3} The new office will open next month in {-20dB}Denver. {0.5}");
  if (!take) GTEST_SKIP() << take.error();
  EXPECT_EQ(plain_words(streamed(take->samples)).back(), "denver");
}

}  // namespace
}  // namespace tq_desktop
