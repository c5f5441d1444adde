#include <algorithm>
#include <format>
#include <thread>

#include "measures.hpp"
#include "tq_base/log.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/busy_cores.hpp"
#include "tq_test/real_speech.hpp"

// The on-device recogniser on X11 with as many busy loops as the cores that the desktop and Quelvo share.
namespace tq_e2e {
namespace {

using namespace bench;

/// The slowest take of a new start, the first of which has not heard the microphone yet: each of the real recordings.
double slowest_take(bool busy) {
  UserDesktop desktop;
  DrivenApp app{{"--autostart"}};
  app.collect("tq://dictation-result");
  tq_desktop_rig::TargetApp editor;
  std::optional<tq_test::BusyCores> loops;
  if (busy) loops.emplace();
  double slowest = 0;
  for (const auto& recording : tq_test::real_recordings()) {
    slowest = std::max(slowest, release_to_text(desktop, app, editor, held_take(recording)).ms);
  }
  return slowest;
}

TQ_BENCHMARK(RecognizerEveryTakeBesideBusyLoops) {
  // Busy and idle take turns, so that both meet what else the machine does.
  double busy = 0, idle = 0;
  for (int round = 0; round < 2; ++round) {
    busy = std::max(busy, slowest_take(true));
    idle = std::max(idle, slowest_take(false));
  }
  return {.what = "Release to text, on-device recogniser, slowest take of a start, beside busy loops, X11",
          .figure = busy,
          .reference = idle,
          .target = tq_test::at_most(500)};
}

}  // namespace
}  // namespace tq_e2e
