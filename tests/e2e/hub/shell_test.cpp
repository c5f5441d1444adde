#include "hub.hpp"

namespace tq_e2e {
namespace {

TEST_F(Hub, TheThemeButtonsTipNamesTheOtherThemeAlsoRightAfterASwitch) {
  point_at("Toggle dark or light theme");
  await_text("Switch to Light theme");
  click_pointer();
  await_text("Switch to Dark theme");
  await_no_text("Switch to Light theme");
}

}  // namespace
}  // namespace tq_e2e
