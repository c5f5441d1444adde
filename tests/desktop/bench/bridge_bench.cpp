#include <semaphore>

#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/desktop.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_native/tq_mac.h"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

using tq_test::at_most;
using tq_test::median_ms;

struct Figures {
  double key_event = 0, context = 0, insertion = 0;
};

std::counting_semaphore<> edge_reported(0);

double key_event_ms(const Screen& screen) {
  tq_mac_hotkey_register("RightControl", nullptr, nullptr, false,
                         [](const char*, const char*, const char*) { edge_reported.release(); });
  bool down = false;
  return median_ms(40, [&] {
    (down = !down) ? screen.press({"Control_R"}) : screen.release({"Control_R"});
    edge_reported.acquire();
  });
}

/// A process has one back end, so all three are measured together.
const Figures& figures() {
  static const Figures measured = [] {
    const Screen screen;
    const SessionBus bus;
    const TargetApp editor({.text = std::string(2000, 'a')});
    const std::string text(1000, 'b');
    Figures figures;
    with_linux_backend([&] {
      figures.key_event = key_event_ms(screen);
      figures.context = median_ms(21, [] { tq_mac_free_string(tq_mac_get_context(250, 250, true)); });
      figures.insertion = median_ms(5, [&] {
        if (tq_mac_inject_text(text.c_str(), false) != 0) tq_test::abandon("the text was not inserted");
      });
    });
    return figures;
  }();
  return measured;
}

TQ_BENCHMARK(KeyEvent) {
  return {.what = "Key event to callback", .figure = figures().key_event, .target = at_most(5)};
}

TQ_BENCHMARK(ContextSnapshot) {
  return {.what = "Context snapshot", .figure = figures().context, .target = at_most(20)};
}

TQ_BENCHMARK(Insertion) {
  return {
      .what = "Inserting 1,000 characters through accessibility", .figure = figures().insertion, .target = at_most(30)};
}

}  // namespace
}  // namespace tq_desktop_rig
