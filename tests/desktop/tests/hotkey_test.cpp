#include <gmock/gmock.h>

#include <thread>

#include "tq_base/guarded.hpp"
#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/desktop.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_native/tq_mac.h"
#include "tq_platform/keyboard.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

using namespace std::chrono_literals;
using tq_test::eventually;
namespace flag = tq_platform::flag;

tq_base::Guarded<std::string> edges;

void expect_edges(std::string_view expected) {
  EXPECT_TRUE(eventually([&] { return edges.copy().size() >= expected.size(); }));
  EXPECT_EQ(edges.replace({}), expected);
}

TEST(Hotkey, AHeldModifierAndAChordGiveOnePressAndOneReleaseWhateverNumLock) {
  const Screen screen;
  const SessionBus bus;
  TargetApp editor;
  with_linux_backend([&] {
    const auto on_tap = [](const char* event, const char*, const char*) { edges.lock()->append(event).append(" "); };
    ASSERT_EQ(tq_mac_hotkey_register("RightControl", nullptr, nullptr, false, on_tap), 0);
    auto& keyboard = *tq_platform::installed_backend()->keyboard;
    const tq_platform::Chord chord{tq_platform::key::kSpace, flag::kControl | flag::kShift};
    const auto grab = tq_test::must(keyboard.grab_chord(chord, [](tq_platform::ChordEdge edge) {
      edges.lock()->append(edge == tq_platform::ChordEdge::Pressed ? "down " : "up ");
    }));

    for (int round = 0; round < 2; ++round) {
      screen.press({"Control_R"});
      expect_edges("pressed ");
      // Past the debounce time.
      std::this_thread::sleep_for(100ms);
      screen.release({"Control_R"});
      expect_edges("released ");

      screen.press({"Control_L", "Shift_L", "space"});
      expect_edges("down ");
      screen.release({"Control_L", "Shift_L", "space"});
      expect_edges("up ");
      screen.tap({"Num_Lock"});
    }

    screen.tap({"a"});
    EXPECT_EQ(editor.await_text("a"), "a");
    EXPECT_EQ(tq_mac_hotkey_register("Fn", nullptr, nullptr, false, on_tap), -3);
  });
}

}  // namespace
}  // namespace tq_desktop_rig
