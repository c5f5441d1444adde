#include "dictation/speculation.hpp"

#include <gmock/gmock.h>

#include <future>
#include <latch>

#include "dictation/take.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::Optional;
using tq_test::eventually;

/// Answers at once with the length of what it heard, and keeps what it was given.
class CountingEngine {
 public:
  struct Call {
    std::size_t samples;
    std::string before;
    bool operator==(const Call&) const = default;
  };

  Speculation::Transcribe transcribe() {
    return [this](const Speech& speech, std::string_view before, std::stop_token) {
      calls.lock()->push_back({speech.samples.size(), std::string(before)});
      return CommandResult<Speculation::Transcript>(
          Speculation::Transcript{"engine", {.text = std::to_string(speech.samples.size())}});
    };
  }

  bool was_asked(const Call& call) const { return std::ranges::contains(*calls.lock(), call); }

  tq_base::Guarded<std::vector<Call>> calls;
};

Speech speech_of(std::size_t samples) { return {tq_audio::Samples(samples, 0.1f), samples / 16}; }

class SpeculationWindows : public testing::Test {
 protected:
  /// Windows of 1000 samples; the take's own samples are those of the speech. Each pause waits until the engine heard
  /// the stretch that it ends, since a newer pause takes the place of one that waits, or stops a run under way.
  void hear_pauses(std::initializer_list<std::pair<std::size_t, CountingEngine::Call>> pauses) {
    for (const auto& [end, call] : pauses) {
      speculation.heard_pause(speech_of(end), end);
      ASSERT_TRUE(eventually([&] { return engine.was_asked(call) && !speculation.is_running(); }));
    }
  }

  CountingEngine engine;
  Speculation speculation{engine.transcribe(), std::make_shared<std::atomic<int>>(0), 1000};
};

TEST_F(SpeculationWindows, ALongStretchSettlesAndWhatFollowsIsHeardAfterItsText) {
  hear_pauses({{1200, {1200, ""}}, {1500, {300, "1200"}}, {2000, {800, "1200"}}});

  const auto heard = speculation.finish([](std::size_t end) { return end == 2000; });
  EXPECT_THAT(heard,
              Optional(AllOf(Field(&Speculation::Heard::text, "1200 800"), Field(&Speculation::Heard::samples, 2000u),
                             Field(&Speculation::Heard::is_whole, true))));
}

TEST_F(SpeculationWindows, SpeechAfterTheLastPauseLeavesOnlyTheSettledStart) {
  hear_pauses({{1200, {1200, ""}}, {2000, {800, "1200"}}});

  const auto heard = speculation.finish([](std::size_t) { return false; });
  EXPECT_THAT(heard,
              Optional(AllOf(Field(&Speculation::Heard::text, "1200"), Field(&Speculation::Heard::samples, 1200u),
                             Field(&Speculation::Heard::is_whole, false),
                             Field(&Speculation::Heard::text_to_last_pause, "1200 800"))));
}

TEST_F(SpeculationWindows, OnceAWindowIsDueWhatAFinishedRunHeardIsNotHeardAgain) {
  // 300 samples are too few to settle; 500 are enough, once a window's worth is due.
  hear_pauses({{300, {300, ""}}, {800, {800, ""}}, {1300, {500, "800"}}});

  const auto heard = speculation.finish([](std::size_t end) { return end == 1300; });
  EXPECT_THAT(heard,
              Optional(AllOf(Field(&Speculation::Heard::text, "800 500"), Field(&Speculation::Heard::samples, 1300u),
                             Field(&Speculation::Heard::is_whole, true))));
}

// What the pause heard is still the most that is had of the take, should the release never hear it whole.
TEST_F(SpeculationWindows, AShortTakeWithSpeechAfterItsPauseLeavesAllToTheRelease) {
  hear_pauses({{600, {600, ""}}});
  EXPECT_THAT(
      speculation.finish([](std::size_t) { return false; }),
      Optional(AllOf(Field(&Speculation::Heard::samples, 0u), Field(&Speculation::Heard::is_whole, false),
                     Field(&Speculation::Heard::text, ""), Field(&Speculation::Heard::text_to_last_pause, "600"))));
}

TEST(Speculation, TheReleaseWaitsForTheRunOfAPauseThatOnlyQuietFollowed) {
  std::latch engine_done(1);
  std::atomic<bool> has_started = false;
  Speculation speculation(
      [&](const Speech& speech, std::string_view, std::stop_token) -> CommandResult<Speculation::Transcript> {
        has_started = true;
        engine_done.wait();
        return Speculation::Transcript{"engine", {.text = std::to_string(speech.samples.size())}};
      },
      std::make_shared<std::atomic<int>>(0), 1000);
  speculation.heard_pause(speech_of(600), 600);
  ASSERT_TRUE(eventually([&] { return has_started.load(); }));
  auto heard = std::async(std::launch::async, [&] { return speculation.finish([](std::size_t) { return true; }); });
  engine_done.count_down();
  EXPECT_THAT(heard.get(),
              Optional(AllOf(Field(&Speculation::Heard::text, "600"), Field(&Speculation::Heard::is_whole, true))));
}

TEST(Speculation, AFailedWindowLeavesAllToTheRelease) {
  std::atomic<int> calls = 0;
  Speculation speculation(
      [&](const Speech&, std::string_view, std::stop_token) -> CommandResult<Speculation::Transcript> {
        ++calls;
        return refuse("the engine failed");
      },
      std::make_shared<std::atomic<int>>(0), 1000);
  speculation.heard_pause(speech_of(1200), 1200);
  ASSERT_TRUE(eventually([&] { return calls == 1; }));
  speculation.heard_pause(speech_of(2000), 2000);
  EXPECT_EQ(speculation.finish([](std::size_t) { return true; }), std::nullopt);
}

// As a window that quitting stopped: the release may never hear the rest, and what was settled is still the start.
TEST(Speculation, AWindowThatFailsAfterOneSettledLeavesTheSettledTextAsAllThatIsHad) {
  std::atomic<int> calls = 0;
  Speculation speculation(
      [&](const Speech& speech, std::string_view, std::stop_token) -> CommandResult<Speculation::Transcript> {
        ++calls;
        if (speech.samples.size() > 1200) return refuse("it was cancelled");
        return Speculation::Transcript{"engine", {.text = "the start"}};
      },
      std::make_shared<std::atomic<int>>(0), 1000);
  speculation.heard_pause(speech_of(1200), 1200);
  ASSERT_TRUE(eventually([&] { return calls == 1 && !speculation.is_running(); }));
  speculation.heard_pause(speech_of(2600), 2600);
  ASSERT_TRUE(eventually([&] { return calls == 2 && !speculation.is_running(); }));
  EXPECT_THAT(speculation.finish([](std::size_t) { return true; }),
              Optional(AllOf(Field(&Speculation::Heard::samples, 0u), Field(&Speculation::Heard::text, ""),
                             Field(&Speculation::Heard::text_to_last_pause, "the start"))));
}

}  // namespace
}  // namespace tq_desktop
