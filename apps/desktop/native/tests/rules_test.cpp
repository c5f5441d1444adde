#include <gmock/gmock.h>

#include "capture/resampler.hpp"
#include "capture/ring.hpp"
#include "context/caret.hpp"
#include "hotkey/state_machine.hpp"

namespace tq_native {
namespace {

using testing::ElementsAre;

TEST(Caret, CutsAtGraphemeBoundaries) {
  const std::tuple<std::string, tq_platform::Utf16Range, BoundedCaretSlice> rows[] = {
      {"Dear team, please", {5, 5}, {"ear ", " ple"}},
      {"a🇩🇪bcd", {2, 0}, {"a", ""}},
      {"a🇩🇪bcd", {5, 0}, {"a🇩🇪", "bcd"}},
      {"abc", {99, 99}, {"abc", ""}},
      {"abc", {-1, -1}, {"", "abc"}},
  };
  for (const auto& [text, range, slice] : rows) EXPECT_EQ(extract_bounded_caret_context(text, range, 4, 4), slice);
}

TEST(HotkeyBinding, ParsesKeysAndChordsAndRefusesUnnamedKeys) {
  const std::pair<std::string, std::string> rows[] = {{" Globe\n", "fnKey"},
                                                      {"RIGHT-OPTION", "rightOption"},
                                                      {"option", "leftOption"},
                                                      {"alt", "none"},
                                                      {"Control+Shift+", "modifierCombo(12)"},
                                                      {"Control+Shift+-", "none"},
                                                      {"Control+Shift+ _ ", "none"},
                                                      {"ctrl++space", "keyCombo(49, 4)"},
                                                      {"CommandOrControl+V", "keyCombo(9, 1)"},
                                                      {"A+B", "none"},
                                                      {"+fn", "none"},
                                                      {"", "none"}};
  for (const auto& [shortcut, target] : rows) {
    const auto binding = HotkeyBinding::parse(shortcut, {}, {}, 80, 350);
    EXPECT_EQ(binding ? describe(binding->target) : "none", target) << shortcut;
  }
}

TEST(HotkeyStateMachine, FollowsEachTriggerToTheMillisecond) {
  using enum HotkeyTrigger;
  // The times are of presses and releases in turn.
  const std::tuple<HotkeyTrigger, std::vector<int>, std::string> rows[] = {
      {HoldToTalk, {0, 79, 100, 180}, "started0 cancelledShortTap79 started0 stopped80 "},
      {ToggleToTalk, {0, 10, 79, 80, 81}, "started0 stopped81 "},
      {DoubleTapLatch, {0, 100, 450, 500, 2000, 2010, 2020}, "latched0 stopped1550 "},
      {DoubleTapLatch, {0, 100, 451}, ""},
      {DoubleTapLatch, {0, 351, 360}, ""},
  };
  for (const auto& [trigger, times, expected] : rows) {
    HotkeyStateMachine machine(*HotkeyBinding::parse("fn", trigger, {}, 80, 350));
    std::string events;
    for (const int ms : times) {
      const tq_base::Instant now{std::chrono::milliseconds(ms)};
      if (const auto event = machine.process_transition(!machine.is_physically_pressed(), now)) {
        events += std::string(tq_base::enum_name(event->kind)) + std::to_string(event->duration_ms) + " ";
      }
    }
    EXPECT_EQ(events, expected);
  }
}

TEST(Ring, DropsTheOldestAndKeepsTheStreamIndex) {
  BoundedPCMRing ring(3);
  std::vector<float> out(3);
  ring.write(std::vector<float>{1, 2});
  ring.write(std::vector<float>{3, 4});
  EXPECT_EQ(ring.read(out), (RingRead{3, 1}));
  EXPECT_THAT(out, ElementsAre(2, 3, 4));
  ring.write(std::vector<float>{5});
  ring.write(std::vector<float>{6, 7, 8, 9});
  EXPECT_EQ(ring.read(out), (RingRead{3, 6}));
  EXPECT_THAT(out, ElementsAre(7, 8, 9));
  EXPECT_EQ(ring.dropped_samples(), 3u);
}

TEST(Resampler, AveragesDownAndInterpolatesUpAcrossBlocks) {
  StreamingResampler16k down(48000);
  EXPECT_TRUE(down.process(std::vector<float>{1, 2}).empty());
  EXPECT_THAT(down.process(std::vector<float>{3, 4, 5, 6}), ElementsAre(2, 5));
  StreamingResampler16k up(8000);
  EXPECT_THAT(up.process(std::vector<float>{0, 1, 2}), ElementsAre(0, 0.5, 1, 1.5));
}

}  // namespace
}  // namespace tq_native
