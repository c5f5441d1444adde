#include "dictation/hotkey_handler.hpp"

#include "live_rig.hpp"
#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

using enum tq_types::HotkeyTrigger;

struct Recorder final : RecorderActivity {
  bool is_idle() const override { return idle; }
  bool idle = true;
};

class HotkeyHandlerTest : public LiveTest {
 protected:
  /// Plays edges such as "+0 -100" (press at 0 ms, release at 100), and marks each by whether a take then runs.
  std::string play(tq_types::HotkeyTrigger trigger, std::string_view edges) {
    LiveDictation dictation(rig.state(), rig.frontend, recorder, rig.audio);
    HotkeyHandler handler(dictation);
    std::string running;
    for (const auto edge : tq_base::split_whitespace(edges)) {
      const tq_base::Instant at(std::chrono::milliseconds(std::stoi(std::string(edge.substr(1)))));
      handler.handle(edge[0] == '+' ? HotkeyEdge::Pressed : HotkeyEdge::Released, {.trigger = trigger}, at);
      running += dictation.is_recording() ? 'R' : '.';
      speak(0.2);
    }
    return running;
  }

  Recorder recorder;
};

TEST_F(HotkeyHandlerTest, EachTriggerReadsTheEdgesItsOwnWay) {
  const struct {
    tq_types::HotkeyTrigger trigger;
    std::string_view edges, running;
    std::size_t texts;
  } rows[] = {
      {HoldToTalk, "+0 -80", "R.", 1},
      {HoldToTalk, "+0 -79 -200", "R..", 0},
      {ToggleToTalk, "+0 -30 +79 -90 +1000 -1100", "RRRR..", 1},
      {DoubleTapLatch, "+0 -100 +450 -500 +2000 -2050 +2100", "..RR...", 1},
      {DoubleTapLatch, "+0 -100 +451 -900 +950", ".....", 0},
  };
  for (const auto& [trigger, edges, running, texts] : rows) {
    EXPECT_EQ(play(trigger, edges), running) << edges;
    EXPECT_EQ(bridge->pasted.replace({}).size(), texts) << edges;
  }
}

TEST_F(HotkeyHandlerTest, AMeetingKeepsTheHotkeyFromStarting) {
  recorder.idle = false;
  EXPECT_EQ(play(HoldToTalk, "+0 -500"), "..");
  EXPECT_EQ(rig.frontend.payloads(event::kDictationState).back()["message"],
            "A meeting is being recorded or processed. Stop or cancel it before dictating.");
}

}  // namespace
}  // namespace tq_desktop
