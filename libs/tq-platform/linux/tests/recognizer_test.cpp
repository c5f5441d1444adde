#include "sphinx/recognizer.hpp"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <ranges>

#include "tq_test/real_speech.hpp"

namespace tq_platform::sphinx {
namespace {

constexpr std::size_t kPiece = 1600;

/// A recogniser of its own for each test: what one take teaches it about the microphone stays with it.
struct Recognition : testing::Test {
  /// Handed over as a microphone would, a tenth of a second at a time, or all at once at the end.
  RecognitionEvent hear(std::span<const float> samples, bool live, std::string microphone = "Built-in") {
    std::promise<RecognitionEvent> heard;
    const auto task = recognizer->start({.locale = "en-US", .is_live = live, .microphone = std::move(microphone)},
                                        [&](RecognitionEvent event) { heard.set_value(std::move(event)); });
    for (std::size_t at = 0; at < samples.size(); at += kPiece) {
      task->append(samples.subspan(at, std::min(kPiece, samples.size() - at)));
    }
    task->end_audio();
    return heard.get_future().get();
  }

  std::size_t errors_in(const tq_test::Recording& recording, bool live, const std::string& microphone) {
    const auto event = hear(recording.samples, live, microphone);
    EXPECT_TRUE(event.result) << recording.name;
    return event.result ? tq_test::word_errors(recording.words, event.result->text) : recording.words.size();
  }

  std::unique_ptr<Recognizer> recognizer = make_recognizer(TQ_SPEECH_MODELS "/en-us");
};

/// The novel and the cards were recorded on different microphones, which take turns here.
TEST_F(Recognition, ALiveTakeIsHeardAsWellAsAWholeOneOnceItsMicrophoneIsKnown) {
  const std::map<std::string, std::vector<std::string_view>> microphones = {
      {"Headset",
       {"sense_and_sensibility_01_austen_64kb-0870", "sense_and_sensibility_01_austen_64kb-0930",
        "sense_and_sensibility_01_austen_64kb-0880"}},
      {"Webcam", {"004", "002", "005"}}};
  std::map<std::string, std::size_t> whole, live;
  for (std::size_t turn = 0; turn < 3; ++turn) {
    for (const auto& [microphone, takes] : microphones) {
      const auto& recording = tq_test::real_recording(takes[turn]);
      // The first take of each is decoded whole, and measures the microphone.
      if (turn == 0) {
        ASSERT_TRUE(hear(recording.samples, true, microphone).result);
        continue;
      }
      whole[microphone] += errors_in(recording, false, microphone);
      live[microphone] += errors_in(recording, true, microphone);
    }
  }
  for (const auto& [microphone, errors] : live) EXPECT_LE(errors, whole[microphone]) << microphone;
}

/// The first take of a microphone is heard live from the start of the take with the mean of what came so far, and it
/// is heard as well as the same take decoded whole at its end.
TEST_F(Recognition, AFirstLiveTakeIsHeardAsWellAsAWholeOne) {
  std::size_t whole = 0, live = 0;
  for (const auto name :
       {"sense_and_sensibility_01_austen_64kb-0890", "sense_and_sensibility_01_austen_64kb-0930", "003", "005"}) {
    const auto& recording = tq_test::real_recording(name);
    recognizer = make_recognizer(TQ_SPEECH_MODELS "/en-us");
    whole += errors_in(recording, false, "Built-in");
    recognizer = make_recognizer(TQ_SPEECH_MODELS "/en-us");
    live += errors_in(recording, true, "Built-in");
  }
  EXPECT_LE(live, whole);
}

TEST_F(Recognition, ALongLiveTakeIsHeardToItsEnd) {
  std::vector<float> take;
  std::string said;
  for (const auto name : {"sense_and_sensibility_01_austen_64kb-0920", "sense_and_sensibility_01_austen_64kb-0930",
                          "sense_and_sensibility_01_austen_64kb-0870", "sense_and_sensibility_01_austen_64kb-0880"}) {
    const auto& recording = tq_test::real_recording(name);
    take.append_range(recording.samples);
    take.resize(take.size() + 8000);
    said += recording.words + " ";
  }
  ASSERT_TRUE(hear(tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0890").samples, true).result);

  const auto event = hear(take, true);
  ASSERT_TRUE(event.result);
  EXPECT_LE(tq_test::word_errors(said, event.result->text), tq_test::word_count(said) / 4) << event.result->text;
  EXPECT_TRUE(event.result->text.ends_with("young man")) << event.result->text;
}

TEST_F(Recognition, ACancelledLiveTakeSaysNothingAndTheNextIsHeard) {
  const auto& recording = tq_test::real_recording("001");
  ASSERT_TRUE(hear(recording.samples, true).result);
  {
    const auto task = recognizer->start({.locale = "en-US", .is_live = true},
                                        [](RecognitionEvent) { ADD_FAILURE() << "a cancelled task spoke"; });
    task->append(tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0870").samples);
    task->cancel();
    task->end_audio();
  }
  const auto event = hear(recording.samples, true);
  ASSERT_TRUE(event.result);
  EXPECT_EQ(event.result->text, "ten of clubs");
}

/// Cancelled while its decoders catch up, a first take says nothing, and the next take is heard.
TEST_F(Recognition, ACancelledFirstTakeSaysNothingAndTheNextIsHeard) {
  {
    const auto task = recognizer->start({.locale = "en-US", .is_live = true},
                                        [](RecognitionEvent) { ADD_FAILURE() << "a cancelled task spoke"; });
    const auto& recording = tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0870");
    for (std::size_t at = 0; at < recording.samples.size(); at += kPiece) {
      task->append(std::span(recording.samples).subspan(at, std::min(kPiece, recording.samples.size() - at)));
    }
    task->cancel();
    task->end_audio();
  }
  const auto event = hear(tq_test::real_recording("001").samples, true);
  ASSERT_TRUE(event.result);
  EXPECT_EQ(event.result->text, "ten of clubs");
}

/// Shorter than the first estimate of a microphone's sound, or longer, on a recogniser that has heard nothing yet.
TEST_F(Recognition, AFirstTakeOfSilenceIsNoSpeech) {
  for (const std::size_t samples : {3'200, 24'000}) {
    recognizer = make_recognizer(TQ_SPEECH_MODELS "/en-us");
    const auto event = hear(std::vector<float>(samples, 0.0f), true);
    ASSERT_TRUE(event.error) << samples;
    EXPECT_TRUE(event.error->no_speech) << samples;
  }
}

TEST_F(Recognition, SilenceIsNoSpeechLiveOrWhole) {
  const std::vector<float> quiet(16'000, 0.0f);
  ASSERT_TRUE(hear(tq_test::real_recording("001").samples, true).result);
  for (const bool live : {false, true}) {
    const auto event = hear(quiet, live);
    ASSERT_TRUE(event.error) << live;
    EXPECT_TRUE(event.error->no_speech);
  }
}

}  // namespace
}  // namespace tq_platform::sphinx
