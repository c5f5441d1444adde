#include <condition_variable>
#include <format>
#include <future>
#include <latch>
#include <set>

#include "live_rig.hpp"
#include "tq_audio/dsp.hpp"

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

TEST_F(PauseTranscriptionTest, AClickAfterThePauseIsNoReasonToTranscribeAgain) {
  rig.ok("start_live_dictation");
  speak(1);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 1; }));
  speak(0.04);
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

TEST_F(PauseTranscriptionTest, ALongTakeLeavesOnlyItsTailToTheRelease) {
  // Told apart by their length: the first pause, the second, the seam heard again from just before it, and the tail
  // with the stretch before it.
  bridge->hears_sound.replace([](std::span<const float> sound) -> std::string {
    const double seconds = static_cast<double>(sound.size()) / 16'000;
    if (seconds < 4.6) return "the report and the invoice";
    if (seconds < 7) return "please send the report";
    if (seconds < 12.5) return "please send the report and the invoice";
    return "please send the report and the invoice today";
  });
  rig.ok("start_live_dictation");
  speak(5);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 1; }));
  speak(6);
  pause(0.5);
  ASSERT_TRUE(eventually([&] { return transcriptions() >= 2; }));
  speak(1);
  must(stop());
  const auto heard = bridge->heard.copy();
  // The two pauses, the seam heard again or not, and what followed the first pause, after the first stretch again.
  EXPECT_LE(heard.size(), 4u);
  EXPECT_GT(heard.back(), 16'000u * 25 / 2);
  EXPECT_LT(heard.back(), 16'000u * 27 / 2);
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report and the invoice today."));
}

/// Each pause, and each long stretch without one, hands a piece of the take on to the stream: the pieces must make up
/// the whole take resampled at once, else the stream drifts from the microphone's time, or has a seam at each cut.
class PiecesAtARateTest : public PauseTranscriptionTest, public testing::WithParamInterface<std::uint32_t> {
 protected:
  /// One tone throughout, so that a cut in speech falls inside it, in blocks that make no whole number of samples at
  /// the speech rate: from 48 kHz unless in threes, from 44.1 kHz unless in 441s.
  void feed(double seconds, float loudness) {
    std::vector<float> block(500);
    for (long fed = 0; fed < std::lround(seconds * GetParam() / block.size()); ++fed) {
      for (std::size_t index = 0; index < block.size(); ++index)
        block[index] = loudness * static_cast<float>(std::sin(0.13 * static_cast<double>(take.size() + index)));
      rig.audio->feed(tq_platform::ScriptedAudioCapture::Source::Microphone, block);
      take.append_range(block);
    }
  }

  std::size_t meter_reports() { return rig.frontend.payloads(event::kDictationMeter).size(); }

  std::vector<float> take;
};

INSTANTIATE_TEST_SUITE_P(, PiecesAtARateTest, testing::Values(48'000u, 44'100u, 16'000u));

TEST_P(PiecesAtARateTest, MakeUpTheWholeTakeResampledAtOnce) {
  rig.audio->script.lock()->microphone_format.sample_rate = GetParam();
  // No two runs agree, so nothing settles, and the longest run is the release's, which hears the whole take.
  const auto longest = std::make_shared<tq_base::Guarded<std::vector<float>>>();
  bridge->hears_sound.replace([longest](std::span<const float> sound) -> std::string {
    if (const auto kept = longest->lock(); sound.size() > kept->size()) kept->assign(sound.begin(), sound.end());
    return std::format("heard{}", sound.size());
  });
  rig.ok("start_live_dictation");
  const auto speak_and_pause = [&] {
    feed(0.4, 0.3f);
    feed(0.3, 0.002f);
    return eventually([&, heard = transcriptions()] { return transcriptions() > heard; });
  };
  for (int piece = 0; piece < 3; ++piece) ASSERT_TRUE(speak_and_pause());
  // Ten seconds without a pause are handed on without waiting for one: two meter reports later the pause watch, which
  // looks four times as often, has done so in the middle of the tone, unless the machine held it back that long.
  feed(10.2, 0.3f);
  ASSERT_TRUE(eventually([&, reported = meter_reports()] { return meter_reports() >= reported + 2; }));
  ASSERT_TRUE(speak_and_pause());
  feed(0.4, 0.3f);
  must(stop());

  const auto whole = must(tq_audio::dsp::resample_mono(take, GetParam(), tq_types::kSpeechSampleRate));
  const auto heard = longest->copy();
  ASSERT_EQ(heard.size(), whole.size());
  float most_apart = 0;
  std::size_t where = 0;
  for (std::size_t index = 0; index < whole.size(); ++index) {
    if (const float apart = std::abs(heard[index] - whole[index]); apart > most_apart) {
      most_apart = apart;
      where = index;
    }
  }
  EXPECT_LT(most_apart, 1e-6f) << "at " << static_cast<double>(where) / tq_types::kSpeechSampleRate << " s";
}

/// Each stretch of speech says its number in its loudness, and the engine writes what it hears as "sN".
std::string numbered_stretches(std::span<const float> sound) {
  constexpr std::size_t kBlock = 320;
  std::string text;
  double squares = 0;
  std::size_t loud = 0;
  const auto end_stretch = [&] {
    if (loud == 0) return;
    const double amplitude = std::sqrt(2 * squares / static_cast<double>(loud * kBlock));
    text += std::format("{}s{}", text.empty() ? "" : " ", std::lround((amplitude - 0.1) / 0.02));
    squares = 0;
    loud = 0;
  };
  for (std::size_t start = 0; start + kBlock <= sound.size(); start += kBlock) {
    double block = 0;
    for (const double sample : sound.subspan(start, kBlock)) block += sample * sample;
    if (block / kBlock < 0.05 * 0.05) {
      end_stretch();
      continue;
    }
    squares += block;
    ++loud;
  }
  end_stretch();
  return text;
}

TEST_F(PauseTranscriptionTest, ATakeLongerThanTheMicrophonesRingKeepsItsStart) {
  bridge->hears_sound.replace(numbered_stretches);
  rig.ok("start_live_dictation");
  std::string said;
  for (int stretch = 0; stretch < 13; ++stretch) {
    speak(10, 0.1f + 0.02f * static_cast<float>(stretch));
    pause(0.5);
    ASSERT_TRUE(eventually([&, heard = transcriptions()] { return transcriptions() > heard; }));
    said += std::format("{}{}", said.empty() ? "S" : " s", stretch);
  }
  must(stop());
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre(said + "."));
}

TEST_F(PauseTranscriptionTest, ASoftLastWordIsHeard) {
  hear_in_turn({"the new office will open next month in", "the new office will open next month in denver"});
  rig.ok("start_live_dictation");
  speak(1);
  // A quiet microphone's room.
  speak(0.5, 0.0002f);
  ASSERT_TRUE(eventually([&] { return transcriptions() == 1; }));
  // Forty decibels below the rest.
  speak(0.4, 0.003f);
  speak(0.3, 0.0002f);
  must(stop());
  EXPECT_EQ(transcriptions(), 2u);
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("The new office will open next month in denver."));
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

/// As whisper's encoder, which looks at no stop: each call answers only once the test lets it. Shared, since a call
/// that was let go at quitting may end after the test.
class HeldEngine {
 public:
  explicit HeldEngine(std::vector<std::string> texts) : texts_(std::move(texts)) {}

  std::string hear() {
    std::unique_lock lock(mutex_);
    const std::size_t call = ++calls_;
    most_alive_ = std::max(most_alive_, ++alive_);
    changed_.notify_all();
    changed_.wait(lock, [&] { return answered_.contains(call); });
    --alive_;
    changed_.notify_all();
    return texts_.at(call - 1);
  }

  void answer(std::size_t call) {
    const std::scoped_lock lock(mutex_);
    answered_.insert(call);
    changed_.notify_all();
  }

  std::size_t calls() const {
    const std::scoped_lock lock(mutex_);
    return calls_;
  }
  int most_alive() const {
    const std::scoped_lock lock(mutex_);
    return most_alive_;
  }
  int alive() const {
    const std::scoped_lock lock(mutex_);
    return alive_;
  }
  /// Answers them all, and waits until none is left.
  void answer_all() {
    std::unique_lock lock(mutex_);
    for (std::size_t call = 1; call <= texts_.size(); ++call) answered_.insert(call);
    changed_.notify_all();
    changed_.wait(lock, [&] { return alive_ == 0; });
  }

 private:
  const std::vector<std::string> texts_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t calls_ = 0;
  int alive_ = 0;
  int most_alive_ = 0;
  std::set<std::size_t> answered_;
};

class HeldTranscriptionTest : public PauseTranscriptionTest {
 protected:
  void SetUp() override {
    bridge->hears.replace([engine = engine] { return engine->hear(); });
  }
  void TearDown() override { engine->answer_all(); }

  /// A pause after speech, which the take transcribes.
  void speak_then_pause() {
    speak(0.5);
    pause(0.5);
  }

  const std::shared_ptr<HeldEngine> engine = std::make_shared<HeldEngine>(
      Texts{"please send", "please send the report", "please send the report today", "unwanted", "unwanted"});
};

// Each would hold a recognition state, and on a busy machine the stopped ones get almost no processor.
TEST_F(HeldTranscriptionTest, ANewPauseWaitsWhileAStoppedTranscriptionGoesOnRatherThanPileUp) {
  rig.ok("start_live_dictation");
  speak_then_pause();
  ASSERT_TRUE(eventually([&] { return engine->calls() == 1; }));
  speak_then_pause();
  ASSERT_TRUE(eventually([&] { return engine->calls() == 2; }));
  speak_then_pause();
  // Time enough for the pause to be seen; only once the current one ends may the next start.
  std::jthread answer_later([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    engine->answer(2);
  });
  ASSERT_TRUE(eventually([&] { return engine->calls() == 3; }));
  answer_later.join();
  EXPECT_EQ(engine->most_alive(), 2);
  const auto heard = bridge->heard.copy();
  EXPECT_GT(heard.at(2), heard.at(1));

  engine->answer(3);
  must(stop());
  EXPECT_EQ(engine->calls(), 3u);
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report today."));
}

TEST_F(HeldTranscriptionTest, TakesDoNotGatherStoppedTranscriptions) {
  // The release stops what the pause began, and hears the take itself.
  const auto release_and_answer = [&](std::size_t tail) {
    speak(0.5);
    auto released = std::async(std::launch::async, [&] { return stop(); });
    ASSERT_TRUE(eventually([&] { return engine->calls() == tail; }));
    engine->answer(tail);
    must(released.get());
  };
  rig.ok("start_live_dictation");
  speak_then_pause();
  ASSERT_TRUE(eventually([&] { return engine->calls() == 1; }));
  release_and_answer(2);

  rig.ok("start_live_dictation");
  speak_then_pause();
  // Time enough for the pause to be seen: while the last take's stopped run goes on, it starts none.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(engine->calls(), 2u);
  release_and_answer(3);
  EXPECT_EQ(engine->most_alive(), 2);
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report.", "Please send the report today."));
}

TEST_F(HeldTranscriptionTest, QuittingDoesNotWaitForAStoppedTranscription) {
  engine->answer(2);
  rig.ok("start_live_dictation");
  speak_then_pause();
  ASSERT_TRUE(eventually([&] { return engine->calls() == 1; }));
  speak_then_pause();
  ASSERT_TRUE(eventually([&] { return engine->calls() == 2; }));
  must(stop());
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report."));

  std::atomic<bool> has_quit = false;
  std::jthread quitting([&] {
    rig.core().shut_down();
    has_quit = true;
  });
  EXPECT_TRUE(eventually([&] { return has_quit.load(); }));
  engine->answer_all();
}

/// A release that is still being transcribed when quitting gives up on it, as the engine then stops.
class QuitDuringReleaseTest : public HeldTranscriptionTest {
 protected:
  CommandAnswer quit_while_releasing(std::size_t release_call) {
    std::optional<CommandAnswer> answer;
    std::jthread releasing([&] { answer = stop(); });
    EXPECT_TRUE(eventually([&] { return engine->calls() == release_call; }));
    std::jthread quitting([&] { rig.core().shut_down(); });
    EXPECT_TRUE(eventually([&] { return rig.state().quitting.stop_requested(); }));
    bridge->is_stopped = true;
    engine->answer(release_call);
    releasing.join();
    return std::move(*answer);
  }
};

TEST_F(QuitDuringReleaseTest, WhatThePausesHeardIsKeptAndInsertedAndTheMissingEndIsNamed) {
  engine->answer(1);
  rig.ok("start_live_dictation");
  speak_then_pause();
  ASSERT_TRUE(eventually([&] { return engine->calls() == 1 && engine->alive() == 0; }));
  speak(0.5);
  const auto answer = quit_while_releasing(2);
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ((*answer)["dictation"]["record"]["raw_transcript"], "please send");
  EXPECT_EQ((*answer)["cut_short"],
            "Quelvo quit before the end of the take was transcribed, so its last words are missing.");
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send."));
}

TEST_F(QuitDuringReleaseTest, WithNothingHeardItSaysPlainlyThatTheWordsAreLost) {
  rig.ok("start_live_dictation");
  speak(1);
  const auto answer = quit_while_releasing(1);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), "Quelvo quit before the take was transcribed, so its words are lost.");
  EXPECT_THAT(bridge->pasted.copy(), IsEmpty());
}

}  // namespace
}  // namespace tq_desktop
