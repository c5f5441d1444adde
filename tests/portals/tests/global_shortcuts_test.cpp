#include "portal/global_shortcuts.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <future>
#include <thread>

#include "forger.hpp"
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
  PortalDesktop desktop{GetParam(), {.shortcuts = {{"dictation-CTRL-ALT-d", control_alt_d}}}};
  MainContextThread main_thread;
  std::shared_ptr<PortalBus> bus = must(PortalBus::open(PortalDesktop::kAppId));
  tq_base::Guarded<std::vector<ChordEdge>> edges;
};

TEST_P(GlobalShortcuts, AHeldChordIsOnePressAndOneReleaseAndTheDesktopNamesIt) {
  const auto grab = bind(kControlAltD);
  // As the Hub writes chords, in the desktop's order.
  EXPECT_EQ(grab->assigned_trigger(), "Ctrl+Alt+D");

  desktop.press({kControl, kAlt, kD});
  // Longer than the desktop waits before it repeats a key.
  std::this_thread::sleep_for(900ms);
  desktop.release({kD, kAlt, kControl});
  desktop.press({kControl, kAlt, kD});
  desktop.release({kD, kAlt, kControl});
  EXPECT_THAT(await_edges(4),
              ElementsAre(ChordEdge::Pressed, ChordEdge::Released, ChordEdge::Pressed, ChordEdge::Released));
}

// Any program on the session bus may send a signal in the portals' name, in any form.
TEST_P(GlobalShortcuts, SignalsThatThePortalsDidNotSendAreIgnoredWhateverTheirForm) {
  const auto grab = bind(kControlAltD);
  const std::string assigned = grab->assigned_trigger();
  Forger forger(bus->connection());
  const auto sessions = forger.objects_of_target();
  ASSERT_FALSE(sessions.empty());

  for (const char* signal : {"Activated", "Deactivated", "ShortcutsChanged"})
    forger.emit(kGlobalShortcuts, signal, g_variant_new("(s)", "x"));
  // A press of our shortcut as the portals would tell it, and a trigger of the forger's choice for it.
  for (const auto& session : sessions) {
    forger.emit(kGlobalShortcuts, "Activated",
                g_variant_new_parsed("(%o, 'dictation-CTRL-ALT-d', @t 1, @a{sv} {})", session.c_str()));
    forger.emit(kGlobalShortcuts, "ShortcutsChanged",
                g_variant_new_parsed("(%o, [('dictation-CTRL-ALT-d', {'trigger_description': <'Press <Alt>F4'>})])",
                                     session.c_str()));
  }
  forger.await_delivery();
  EXPECT_THAT(edges.copy(), testing::IsEmpty());
  EXPECT_EQ(grab->assigned_trigger(), assigned);

  // The portals' own still count.
  desktop.press({kControl, kAlt, kD});
  desktop.release({kD, kAlt, kControl});
  EXPECT_THAT(await_edges(2), ElementsAre(ChordEdge::Pressed, ChordEdge::Released));
}

// The desktops keep the keys that they first gave a shortcut, whatever is asked for later.
TEST_P(GlobalShortcuts, AChangedChordIsPutToTheUserAndTakesEffect) {
  bind(kControlAltD).reset();
  constexpr Chord kControlShiftSpace{.key_code = key::kSpace, .modifiers = flag::kControl | flag::kShift};
  auto changed = std::async(std::launch::async, [&] { return bind(kControlShiftSpace); });
  desktop.activate(
      GetParam() == Compositor::Gnome ? "gnome-control-center-global-shortcuts-provider" : "xdg-desktop-portal-kde",
      GetParam() == Compositor::Gnome ? "Add" : "OK");
  auto grab = changed.get();
  EXPECT_EQ(grab->assigned_trigger(), GetParam() == Compositor::Gnome ? "Shift+Ctrl+Space" : "Ctrl+Shift+Space");

  constexpr unsigned kShift = 42, kSpace = 57;
  desktop.press({kControl, kAlt, kD});
  desktop.release({kD, kAlt, kControl});
  // Its signals would come within milliseconds.
  std::this_thread::sleep_for(500ms);
  EXPECT_THAT(edges.copy(), testing::IsEmpty());
  desktop.press({kControl, kShift, kSpace});
  desktop.release({kSpace, kShift, kControl});
  EXPECT_THAT(await_edges(2), ElementsAre(ChordEdge::Pressed, ChordEdge::Released));

  // Back to the first. KDE still knows it, so a question would outlast this limit; GNOME keeps only what it was last
  // asked, so it asks again.
  grab.reset();
  auto back =
      std::async(std::launch::async, [&] { return bind_portal_shortcut(bus, kControlAltD, [](ChordEdge) {}, 10s); });
  if (GetParam() == Compositor::Gnome) desktop.activate("gnome-control-center-global-shortcuts-provider", "Add");
  EXPECT_EQ(must(back.get())->assigned_trigger(), "Ctrl+Alt+D");
}

TEST_P(GlobalShortcuts, AKeyThatTheDesktopCantNameIsRefusedWithoutAsking) {
  const auto refused = bind_portal_shortcut(bus, {.key_code = 2, .modifiers = flag::kFn}, [](ChordEdge) {}, 60s);
  EXPECT_THAT(tq_test::error_text(refused), HasSubstr("can't bind that key"));
  // A named key may do instead.
  EXPECT_EQ(refused.error().kind, GrabFailure::Kind::Unavailable);
}

// Nothing allowed beforehand, as at a user's first start.
class FirstBinding : public testing::TestWithParam<Compositor> {
 protected:
  /// Binds on a thread of its own while the desktop asks, and answers with `answer` as a user would.
  tq_base::Result<std::unique_ptr<ChordGrab>, GrabFailure> bind_answering(const std::string& answer) {
    auto bound = std::async(std::launch::async, [&] {
      return bind_portal_shortcut(bus, kControlAltD, [this](ChordEdge edge) { edges.lock()->push_back(edge); }, 60s);
    });
    desktop.activate(
        GetParam() == Compositor::Gnome ? "gnome-control-center-global-shortcuts-provider" : "xdg-desktop-portal-kde",
        answer);
    return bound.get();
  }

  PortalDesktop desktop{GetParam()};
  MainContextThread main_thread;
  std::shared_ptr<PortalBus> bus = must(PortalBus::open(PortalDesktop::kAppId));
  tq_base::Guarded<std::vector<ChordEdge>> edges;
};

TEST_P(FirstBinding, AsksOnceAndTheKeysThenWork) {
  auto grab = must(bind_answering(GetParam() == Compositor::Gnome ? "Add" : "OK"));
  desktop.press({kControl, kAlt, kD});
  desktop.release({kD, kAlt, kControl});
  static_cast<void>(eventually([&] { return edges.lock()->size() >= 2; }));
  EXPECT_THAT(edges.copy(), ElementsAre(ChordEdge::Pressed, ChordEdge::Released));

  // The next start of Quelvo asks nothing: a question would outlast this limit.
  grab.reset();
  EXPECT_TRUE(bind_portal_shortcut(bus, kControlAltD, [](ChordEdge) {}, 10s).has_value());
}

// Any program may answer in the portals' name a request that is waiting for the user, in any form.
TEST_P(FirstBinding, AnAnswerThatThePortalsDidNotSendIsIgnored) {
  const bool gnome = GetParam() == Compositor::Gnome;
  const std::string dialog = gnome ? "gnome-control-center-global-shortcuts-provider" : "xdg-desktop-portal-kde";
  auto bound = std::async(std::launch::async, [&] {
    return bind_portal_shortcut(bus, kControlAltD, [this](ChordEdge edge) { edges.lock()->push_back(edge); }, 60s);
  });
  ASSERT_TRUE(eventually([&] {
    return std::ranges::any_of(desktop.windows(),
                               [&](const std::string& window) { return window.starts_with(dialog + "|"); });
  }));
  Forger forger(bus->connection());
  const auto requests = forger.objects_of_target("request");
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    forger.emit("org.freedesktop.portal.Request", "Response", g_variant_new("(s)", "x"), request.c_str());
    forger.emit("org.freedesktop.portal.Request", "Response", g_variant_new_parsed("(@u 1, @a{sv} {})"),
                request.c_str());
  }
  forger.await_delivery();

  desktop.activate(dialog, gnome ? "Add" : "OK");
  const auto grab = must(bound.get());
  desktop.press({kControl, kAlt, kD});
  desktop.release({kD, kAlt, kControl});
  static_cast<void>(eventually([&] { return edges.lock()->size() >= 2; }));
  EXPECT_THAT(edges.copy(), ElementsAre(ChordEdge::Pressed, ChordEdge::Released));
}

TEST_P(FirstBinding, ARefusalSaysSoAtThisStartAndTheNext) {
  // So that no other chord is put to the user.
  const auto declined = [](const auto& bound) {
    return !bound && bound.error().kind == GrabFailure::Kind::DesktopDeclined;
  };
  const auto first = bind_answering("Cancel");
  EXPECT_THAT(tq_test::error_text(first), HasSubstr("refused"));
  EXPECT_TRUE(declined(first));
  // KDE keeps the answer, and binds the shortcut to no keys without asking; GNOME asks again.
  if (GetParam() == Compositor::Kde) {
    const auto next = bind_portal_shortcut(bus, kControlAltD, [](ChordEdge) {}, 10s);
    EXPECT_THAT(tq_test::error_text(next), HasSubstr("no keys: choose them in its shortcut settings"));
    EXPECT_TRUE(declined(next));
  } else {
    const auto next = bind_answering("Cancel");
    EXPECT_THAT(tq_test::error_text(next), HasSubstr("refused"));
    EXPECT_TRUE(declined(next));
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, FirstBinding, testing::Values(Compositor::Gnome, Compositor::Kde),
                         testing::PrintToStringParamName());

INSTANTIATE_TEST_SUITE_P(Desktops, GlobalShortcuts, testing::Values(Compositor::Gnome, Compositor::Kde),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tq_platform::portal
