#include <gmock/gmock.h>

#include <future>

#include "exports/runtime.hpp"
#include "hotkey/press_state.hpp"
#include "speech/engine.hpp"
#include "tq_native/tq_mac.h"
#include "tq_platform/scripted/backend.hpp"
#include "tq_test/check.hpp"

namespace tq_native {
namespace {

using namespace tq_platform;
using testing::Each;
using tq_test::must;

TEST(PressState, AChordEndsWithItsModifiersAndASideKeyWithItsTwin) {
  using enum KeyEvent::Type;
  const KeyCombo chord{key::kSpace, {HotkeyModifiers::Control}};
  EXPECT_EQ(evaluate_press_state(chord, false, {KeyDown, key::kSpace, flag::kControl | flag::kShift}), true);
  EXPECT_EQ(evaluate_press_state(chord, true, {KeyUp, key::kTab, flag::kControl}), std::nullopt);
  EXPECT_EQ(evaluate_press_state(chord, true, {FlagsChanged, key::kLeftControl, 0}), false);
  EXPECT_EQ(evaluate_press_state(SingleKey::RightShift, true, {FlagsChanged, key::kRightShift, flag::kShift}), true);
  EXPECT_EQ(evaluate_press_state(SingleKey::RightShift, true, {FlagsChanged, key::kLeftShift, 0}), false);
}

TEST(SpeechEngine, ANewFinishSupersedesTheOldAndACancelGivesThePartialText) {
  const ScriptedBackend os;
  const Backend backend = os.backend();
  os.recognizer->script.lock()->events_at_start = {{Transcription{"so far"}}};
  os.recognizer->script.lock()->events_at_end.clear();
  SFSpeechRecognizerEngine engine(backend, {});
  must(engine.start_streaming(nullptr));
  const auto finish = [&] { return std::async(std::launch::async, [&] { return engine.finish_streaming(); }); };
  auto first = finish();
  EXPECT_TRUE(tq_test::eventually([&] { return os.recognizer->tasks.lock()->front().ended; }));
  auto second = finish();
  EXPECT_THAT(tq_test::error_text(first.get()), testing::HasSubstr("Superseded"));
  engine.cancel();
  EXPECT_EQ(must(second.get()).text, "so far");
  EXPECT_EQ(tq_test::error_text(engine.finish_streaming()), "sessionNotStarted");
}

TEST(Waveform, RisesFastAndStandsStillWithReducedMotion) {
  WaveformBarsView meter;
  meter.update(std::vector(5, 1.5f), {}, true, false);
  EXPECT_EQ(meter.levels().size(), 12u);
  EXPECT_THAT(meter.levels(), Each(testing::FloatEq(0.775f)));
  meter.update(std::vector(30, 1.0f), {}, true, true);
  EXPECT_EQ(meter.levels(), std::vector(24, 0.35f));
}

TEST(MainThread, WhatWaitsForABusyOneStillHappensInOrder) {
  const auto os = ScriptedBackend::install();
  BridgeRuntime::shared()->limits.main_thread_hop = std::chrono::milliseconds(1);
  std::promise<void> release;
  os.main_loop->post([released = release.get_future()] { released.wait(); });
  EXPECT_FALSE(tq_mac_copy_to_clipboard("late"));
  for (const char* key : {"recording", "Recording", "clipboard"}) tq_mac_announce_status(key);
  release.set_value();
  os.main_loop->settle();
  EXPECT_EQ(os.clipboard->text(), "late");
  EXPECT_THAT(os.display->record.copy().announcements,
              testing::ElementsAre("Quelvo recording started.", testing::EndsWith("Press Command V to paste.")));
}

}  // namespace
}  // namespace tq_native
