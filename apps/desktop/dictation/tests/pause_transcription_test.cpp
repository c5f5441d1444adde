#include <latch>

#include "live_rig.hpp"

namespace tq_desktop {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using tq_test::eventually;
using tq_test::must;

/// A take is transcribed at a pause while the key is held, and that transcript is the answer only when nothing but
/// quiet follows it.
class PauseTranscriptionTest : public LiveTest {
 protected:
  /// A quiet room's hiss, below speech.
  void pause(double seconds) { speak(seconds, 0.002f); }

  std::size_t transcriptions() { return bridge->heard.lock()->size(); }

  void hear_in_turn(std::vector<std::string> texts) {
    bridge->hears.replace([this, texts = std::move(texts)] { return texts.at(transcriptions() - 1); });
  }
};

TEST_F(PauseTranscriptionTest, ATakeThatEndsInItsPauseIsNotTranscribedAgain) {
  rig.ok("start_live_dictation");
  speak(1);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 1; }));
  pause(0.3);
  must(stop());
  EXPECT_EQ(transcriptions(), 1u);
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report."));
}

TEST_F(PauseTranscriptionTest, WordsAfterThePauseAreHeardWithAllThatCameBefore) {
  hear_in_turn({"please send the report", "please send the report today"});
  rig.ok("start_live_dictation");
  speak(1);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 1; }));
  // Soft, but speech.
  speak(0.4, 0.02f);
  must(stop());
  const auto heard = bridge->heard.copy();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_GT(heard[1], heard[0]);
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report today."));
}

TEST_F(PauseTranscriptionTest, ANewPauseTranscribesTheLongerTakeAndThatIsTheAnswer) {
  hear_in_turn({"please send the report", "please send the report today", "unwanted"});
  rig.ok("start_live_dictation");
  speak(1);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 1; }));
  speak(0.5);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 2; }));
  must(stop());
  EXPECT_EQ(transcriptions(), 2u);
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report today."));
}

TEST_F(PauseTranscriptionTest, ACancelledTakeLeavesNothingForTheNext) {
  hear_in_turn({"thrown away", "please send the report"});
  rig.ok("start_live_dictation");
  speak(1);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 1; }));
  rig.ok("cancel_live_dictation");
  EXPECT_THAT(rig.frontend.payloads(event::kDictationResult), IsEmpty());

  must(dictate());
  EXPECT_EQ(transcriptions(), 2u);
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report."));
}

// As whisper's encoder, which looks at the stop only once it is done.
TEST_F(PauseTranscriptionTest, AStoppedTranscriptionThatGoesOnDoesNotHoldUpTheNextTake) {
  const auto engine_done = std::make_shared<std::latch>(1);
  bridge->hears.replace([this, engine_done] {
    const std::size_t call = transcriptions();
    if (call == 1) engine_done->wait();
    return call == 2 ? "please send the report today" : "and the invoice";
  });
  rig.ok("start_live_dictation");
  speak(1);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 1; }));
  speak(0.5);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 2; }));
  must(stop());

  std::jthread next([&] { static_cast<void>(dictate()); });
  EXPECT_TRUE(eventually([&] { return bridge->pasted.lock()->size() == 2; }));
  engine_done->count_down();
  next.join();
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report today.", testing::HasSubstr("invoice")));
}

}  // namespace
}  // namespace tq_desktop
