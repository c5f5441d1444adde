#include "tq_desktop_rig/input_method.hpp"

#include <gmock/gmock.h>

#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/session_bus.hpp"
#include "tq_desktop_rig/target_app.hpp"

// What keeps the program from inserting through an input method, as ARCHITECTURE.md tells: should the compositor
// change, so may the choice.
namespace tq_desktop_rig {
namespace {

TEST(WaylandInputMethodTest, TheSeatHasOneInputMethodWhichReachesOnlyNativeFields) {
  const SessionBus bus;
  Compositor compositor;
  InputMethod method;
  ASSERT_TRUE(method.has_seat());
  EXPECT_FALSE(InputMethod().has_seat());
  {
    TargetApp native({.accessible = false});
    ASSERT_TRUE(method.await_active());
    method.commit("Grüße, 世界 🙂");
    EXPECT_EQ(native.await_text("Grüße, 世界 🙂"), "Grüße, 世界 🙂");
  }
  const TargetApp x11({.accessible = false, .on_xwayland = true});
  EXPECT_FALSE(method.await_active());
}

}  // namespace
}  // namespace tq_desktop_rig
