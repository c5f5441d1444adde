#include <gtest/gtest.h>

#include <thread>

#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/session_bus.hpp"
#include "tq_desktop_rig/sound_server.hpp"
#include "tq_e2e/program.hpp"
#include "tq_e2e/tray_host.hpp"

namespace tq_e2e {
namespace {

// On Wayland nothing stands in for a missing tray, so the icon must still come when one starts.
TEST(WaylandProgramWithoutTray, GetsItsIconWhenATrayComesLate) {
  const tq_test::TempDir home;
  const tq_test::ScopedVariable home_variable{"HOME", home.path().string()};
  const tq_desktop_rig::SessionBus bus;
  const tq_desktop_rig::SoundServer sound;
  const tq_desktop_rig::Compositor compositor;
  const Program quelvo;
  // Past the program's second try, if the machine is quick enough; the outcome must be the same either way.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const TrayHost tray;
  tray.click("Quit Quelvo");
  EXPECT_EQ(quelvo.await_exit(), "exit status: 0");
}

}  // namespace
}  // namespace tq_e2e
