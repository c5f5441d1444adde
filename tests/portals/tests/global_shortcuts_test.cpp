#include "portal/global_shortcuts.hpp"

#include <gmock/gmock.h>

#include <thread>

#include "main_context.hpp"
#include "tq_base/guarded.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_platform::portal {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using tq_portal_rig::Compositor;
using tq_portal_rig::PortalDesktop;
using tq_test::eventually;
using tq_test::must;

constexpr unsigned kControl = 29, kAlt = 56, kD = 32;
constexpr Chord kControlAltD{.key_code = 2, .modifiers = flag::kControl | flag::kOption};

class GlobalShortcuts : public testing::TestWithParam<Compositor> {
 protected:
  std::unique_ptr<ChordGrab> bind(Chord chord) {
    return must(bind_portal_shortcut(bus, chord, [this](ChordEdge edge) { edges.lock()->push_back(edge); }, 60s));
  }

  std::vector<ChordEdge> await_edges(std::size_t count) {
    static_cast<void>(eventually([&] { return edges.lock()->size() >= count; }));
    return edges.copy();
  }

  const std::string control_alt_d = GetParam() == Compositor::Gnome ? "<Control><Alt>d" : "Ctrl+Alt+D";
  PortalDesktop desktop{GetParam(), {.shortcuts = {{"dictation", control_alt_d}}}};
  MainContextThread main_thread;
  std::shared_ptr<PortalBus> bus = must(PortalBus::open(PortalDesktop::kAppId));
  tq_base::Guarded<std::vector<ChordEdge>> edges;
};

TEST_P(GlobalShortcuts, AHeldChordIsOnePressAndOneReleaseAndTheDesktopNamesIt) {
  const auto grab = bind(kControlAltD);
  EXPECT_THAT(grab->assigned_trigger(), testing::ContainsRegex("(Control.*Alt.*d)|(Ctrl\\+Alt\\+D)"));

  desktop.press({kControl, kAlt, kD});
  // Longer than the desktop waits before it repeats a key.
  std::this_thread::sleep_for(900ms);
  desktop.release({kD, kAlt, kControl});
  desktop.press({kControl, kAlt, kD});
  desktop.release({kD, kAlt, kControl});
  EXPECT_THAT(await_edges(4),
              ElementsAre(ChordEdge::Pressed, ChordEdge::Released, ChordEdge::Pressed, ChordEdge::Released));
}

TEST_P(GlobalShortcuts, AKeyThatTheDesktopCantNameIsRefusedWithoutAsking) {
  const auto refused = bind_portal_shortcut(bus, {.key_code = 2, .modifiers = flag::kFn}, [](ChordEdge) {}, 60s);
  EXPECT_THAT(tq_test::error_text(refused), HasSubstr("can't bind that key"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, GlobalShortcuts, testing::Values(Compositor::Gnome, Compositor::Kde),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tq_platform::portal
