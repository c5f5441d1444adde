#include "live_rig.hpp"

namespace tq_desktop {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// The recogniser hears the take while it is spoken, and the release only ends its audio.
class LiveTranscriptionTest : public LiveTest {
 protected:
  LiveTranscriptionTest() { bridge->hears_live = true; }

  StagedBridge::Live only_live() {
    const auto lives = bridge->lives->copy();
    EXPECT_EQ(lives.size(), 1u);
    return lives.empty() ? StagedBridge::Live{} : lives.front();
  }
};

TEST_F(LiveTranscriptionTest, HearsEverySampleOnceAndInOrderAndNothingIsTranscribedAgain) {
  rig.ok("start_live_dictation");
  std::vector<float> said(48'000 * 3 / 2);
  for (std::size_t index = 0; index < said.size(); ++index) said[index] = 0.3f * std::sin(index * 0.013f);
  // Blocks of 10 ms, some while the take is read, the last ones just before the release.
  for (std::size_t at = 0; at < said.size(); at += 480) {
    rig.audio->feed(tq_platform::ScriptedAudioCapture::Source::Microphone,
                    std::vector(said.begin() + static_cast<std::ptrdiff_t>(at),
                                said.begin() + static_cast<std::ptrdiff_t>(at + 480)));
    if (at % 4800 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  tq_test::must(stop());

  const auto live = only_live();
  EXPECT_TRUE(live.finished);
  EXPECT_EQ(live.audio, said);
  EXPECT_THAT(bridge->heard.copy(), IsEmpty());
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report."));
}

TEST_F(LiveTranscriptionTest, AFailedOneGivesWayToTheWholeTake) {
  bridge->fails_live = true;
  tq_test::must(dictate());
  EXPECT_TRUE(only_live().finished);
  EXPECT_EQ(bridge->heard.copy().size(), 1u);
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report."));
}

TEST_F(LiveTranscriptionTest, ACancelledOrRefusedTakeAbandonsIt) {
  rig.ok("start_live_dictation");
  speak(1);
  rig.ok("cancel_live_dictation");
  rig.ok("start_live_dictation");
  EXPECT_FALSE(stop());

  // The take goes once its answer is given.
  EXPECT_TRUE(tq_test::eventually([&] {
    const auto lives = bridge->lives->copy();
    return lives.size() == 2 && std::ranges::all_of(lives, &StagedBridge::Live::abandoned);
  }));
  EXPECT_THAT(bridge->pasted.copy(), IsEmpty());
}

}  // namespace
}  // namespace tq_desktop
