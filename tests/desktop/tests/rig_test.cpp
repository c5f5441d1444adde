#include "tq_desktop_rig/desktop.hpp"
#include "tq_test/check.hpp"

namespace {

using namespace tq_desktop_rig;

TEST(Rig, KeysAndTheClipboardReachTheTarget) {
  Desktop desktop;
  TargetApp editor({.text = "x"});
  EXPECT_EQ(desktop.screen.active_window_title(), "Draft");
  EXPECT_EQ(tq_test::must(desktop.screen.find_window("Draft")).width, 640);

  desktop.screen.copy("ü");
  desktop.screen.tap({"Shift_L", "a"});
  desktop.screen.tap({"Control_L", "v"});
  EXPECT_EQ(editor.await_text("xAü"), "xAü");
}

}  // namespace
