#include <semaphore>

#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/desktop.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_desktop_rig/wayland_figures.hpp"
#include "tq_native/tq_mac.h"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

using tq_test::at_most;
using tq_test::at_most_times_reference;
using tq_test::median_ms;

struct Figures {
  double key_event = 0, context = 0, insertion = 0, paste = 0;
};

std::counting_semaphore<> edge_reported(0);

double key_event_ms(const Screen& screen) {
  tq_mac_hotkey_register("RightControl", nullptr, nullptr, false,
                         [](const char*, const char*, const char*) { edge_reported.release(); });
  bool down = false;
  return median_ms(40, [&] {
    if ((down = !down)) {
      screen.press({"Control_R"});
    } else {
      screen.release({"Control_R"});
    }
    edge_reported.acquire();
  });
}

/// Until the text is in the field, since a paste arrives after the keys.
double paste_ms(const std::string& text) {
  TargetApp editor({.accessible = false});
  std::string expected;
  return median_ms(5, [&] {
    if (tq_mac_inject_text(text.c_str(), true) != 1) tq_test::abandon("the text was not pasted");
    expected += text;
    if (editor.await_text(expected) != expected) tq_test::abandon("the pasted text did not arrive");
  });
}

void measure_text(Figures& figures) {
  const std::string text(1000, 'b');
  {
    const TargetApp editor({.text = std::string(2000, 'a')});
    figures.context = median_ms(21, [] { tq_mac_free_string(tq_mac_get_context(250, 250, true)); });
    figures.insertion = median_ms(5, [&] {
      if (tq_mac_inject_text(text.c_str(), false) != 0) tq_test::abandon("the text was not inserted");
    });
  }
  figures.paste = paste_ms(text);
}

/// A process has one back end, so all are measured together: on X11, or in the Wayland child on a compositor.
const Figures& figures() {
  static const Figures measured = [] {
    Figures figures;
    const SessionBus bus;
    if (measuring_on_wayland()) {
      const Compositor compositor;
      with_linux_backend([&] { measure_text(figures); });
      return figures;
    }
    const Screen screen;
    with_linux_backend([&] {
      figures.key_event = key_event_ms(screen);
      measure_text(figures);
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

TQ_BENCHMARK(WaylandInsertion) {
  if (measuring_on_wayland()) return {.figure = figures().insertion};
  return {.what = "Inserting 1,000 characters through accessibility, Wayland",
          .figure = wayland_figure("WaylandInsertion"),
          .reference = figures().insertion,
          .target = at_most_times_reference(1.3)};
}

TQ_BENCHMARK(WaylandPaste) {
  if (measuring_on_wayland()) return {.figure = figures().paste};
  return {.what = "Inserting 1,000 characters by paste, Wayland (X11 reference)",
          .figure = wayland_figure("WaylandPaste"),
          .reference = figures().paste,
          .target = at_most_times_reference(1.3)};
}

}  // namespace
}  // namespace tq_desktop_rig
