#include <gmock/gmock.h>

#include <format>
#include <set>

#include "shell/dictation_hotkey.hpp"
#include "shell/shortcuts.hpp"
#include "testing/core_rig.hpp"
#include "tq_base/environment.hpp"
#include "tq_platform/scripted/backend.hpp"

namespace tq_desktop {
namespace {

namespace flag = tq_platform::flag;
using testing::HasSubstr;
using tq_test::error_text;
using tq_test::must;

TEST(Shortcuts, ParseIntoAChordOrSayWhatIsWrong) {
  EXPECT_EQ(must(parse_global_shortcut(" CommandOrControl + alt+SPACE ")),
            (tq_platform::Chord{tq_platform::key::kSpace, flag::kControl | flag::kOption}));
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"Control+Shift+-", "(no error)"},
      {"right-option", "(no error)"},
      {"Fn", "(no error)"},
      {"Control+Shift", "(no error)"},
      {" ", "shortcut must not be empty"},
      {"Space", "shortcut 'Space' must include at least one modifier and one key (e.g. Option+Space)"},
      {"Hyper+A", "unsupported shortcut modifier 'Hyper' in 'Hyper+A'"},
      {"Shift+Home", "unsupported shortcut key 'Home' in 'Shift+Home'"},
      {"Shift+C",
       "shortcut 'Shift+C' would stop 'C' with Shift from typing in every application: add Control, Alt or "
       "Super"},
      {"shift+space",
       "shortcut 'shift+space' would stop 'space' with Shift from typing in every application: add "
       "Control, Alt or Super"},
      {"Shift+/",
       "shortcut 'Shift+/' would stop '/' with Shift from typing in every application: add Control, Alt or "
       "Super"},
      {"Shift+F9", "(no error)"},
      {"Control+Shift+C", "(no error)"},
  };
  for (const auto& [shortcut, verdict] : rows) EXPECT_EQ(error_text(validate_shortcut(shortcut)), verdict);
  EXPECT_FALSE(is_modifier_only_shortcut("Control+Shift+-"));
}

TEST(HotkeyBinder, HoldsOneShortcutAtATimeWhetherGrabbedOrListenedFor) {
  const auto keyboard = tq_platform::ScriptedBackend::install().keyboard;
  const tq_platform::Chord chord{tq_platform::key::kSpace, flag::kOption};
  std::vector<HotkeyEdge> edges;
  const auto binder = make_hotkey_binder();
  const auto bind = [&](const char* shortcut) {
    return binder->bind(shortcut, /*prompt=*/false, [&](HotkeyEdge edge) { edges.push_back(edge); });
  };

  must(bind("Option+Space"));
  keyboard->send_chord(chord, tq_platform::ChordEdge::Pressed);
  keyboard->send_chord(chord, tq_platform::ChordEdge::Released);
  EXPECT_EQ(edges, (std::vector{HotkeyEdge::Pressed, HotkeyEdge::Released}));

  must(bind("RightOption"));
  EXPECT_TRUE(keyboard->grabbed_chords().empty());
  EXPECT_EQ(keyboard->tap_count(), 1u);

  keyboard->script.lock()->taken_chords = {chord};
  EXPECT_FALSE(bind("Option+Space"));
  EXPECT_TRUE(tq_test::eventually([&] { return keyboard->tap_count() == 0; }));
}

std::string hotkey_config(std::string_view shortcut) {
  return std::format(R"({{"config": {{"shortcut": "{}", "trigger": "hold_to_talk", "mode": "dictate",
                                     "debounce_ms": 80}}}})",
                     shortcut);
}

// The desktop's service that binds chords may come after Quelvo, as on a slow login, and go when it is restarted.
TEST(CoreHotkey, IsBoundAgainEachTimeTheDesktopsWayToBindChanges) {
  const auto keyboard = tq_platform::ScriptedBackend::install().keyboard;
  CoreRig rig;
  rig.ok("update_hotkey_config", hotkey_config("Control+Shift+Space"));
  const auto stored = must(parse_global_shortcut("Control+Shift+Space"));
  ASSERT_EQ(keyboard->grabbed_chords(), std::vector{stored});
  const auto active = [&] { return rig.ok("get_hotkey_runtime_status")["active_shortcut"]; };

  // Gone: nothing can be had then, the fallbacks neither.
  keyboard->script.lock()->taken_chords = {stored, must(parse_global_shortcut("Option+Space")),
                                           must(parse_global_shortcut("Command+Shift+Space"))};
  keyboard->change_binding();
  EXPECT_TRUE(tq_test::eventually([&] { return keyboard->grabbed_chords().empty(); }));
  EXPECT_TRUE(tq_test::eventually([&] { return active().is_null(); }));

  keyboard->script.lock()->taken_chords.clear();
  keyboard->change_binding();
  EXPECT_TRUE(tq_test::eventually([&] { return keyboard->grabbed_chords() == std::vector{stored}; }));
  EXPECT_TRUE(tq_test::eventually([&] { return active().dump() == R"("Control+Shift+Space")"; }));
}

// The last shortcut is let go of for the new one, which the desktop may refuse, as when the user cancels its question.
TEST(CoreHotkey, ARefusedChangeLeavesTheStoredShortcutBound) {
  const auto keyboard = tq_platform::ScriptedBackend::install().keyboard;
  CoreRig rig;
  rig.ok("update_hotkey_config", hotkey_config("Control+Shift+Space"));
  keyboard->script.lock()->taken_chords = {must(parse_global_shortcut("Control+Option+D")),
                                           must(parse_global_shortcut("Option+Space")),
                                           must(parse_global_shortcut("Command+Shift+Space"))};
  EXPECT_THAT(rig.error("update_hotkey_config", hotkey_config("Control+Option+D")),
              HasSubstr("'Control+Option+D' is not available"));
  EXPECT_EQ(keyboard->grabbed_chords(), std::vector{must(parse_global_shortcut("Control+Shift+Space"))});
  EXPECT_EQ(rig.ok("get_hotkey_runtime_status")["active_shortcut"], "Control+Shift+Space");
}

class DictationHotkeyTest : public testing::Test, RecorderActivity {
 protected:
  struct Binder final : HotkeyBinder {
    Result<void, tq_platform::GrabFailure> bind(const std::string& shortcut, bool, EdgeHandler handler) override {
      tried.push_back(shortcut);
      if (taken.contains(shortcut)) return std::unexpected(tq_platform::GrabFailure{"taken"});
      if (declined.contains(shortcut))
        return std::unexpected(
            tq_platform::GrabFailure{"it was refused", tq_platform::GrabFailure::Kind::DesktopDeclined});
      on_edge = std::move(handler);
      return {};
    }
    void unbind() override {}
    std::string assigned_trigger() const override { return assigned; }
    bool needs_desktop_binding() const override { return desktop_binds; }

    std::set<std::string> taken;
    std::set<std::string> declined;
    std::vector<std::string> tried;
    EdgeHandler on_edge;
    std::string assigned;
    bool desktop_binds = false;
  };

  bool is_idle() const override { return true; }
  auto bind(std::string shortcut) {
    return hotkey.register_quick_activation_shortcut_with_prompt({std::move(shortcut)}, false);
  }

  CoreRig rig;
  LiveDictation dictation{rig.state(), rig.frontend, *this, rig.audio};
  Binder* const binder = new Binder();
  DictationHotkey hotkey{std::unique_ptr<HotkeyBinder>(binder), dictation, rig.frontend, tq_base::system_clock()};
};

TEST_F(DictationHotkeyTest, FallsBackInOrderAndSaysWhatIsReallyBound) {
  binder->taken = {"Fn", "Option+Space"};
  must(bind("Fn"));
  const auto status = hotkey.current_hotkey_runtime_status();
  EXPECT_EQ(status.active_shortcut, "Command+Shift+Space");
  EXPECT_TRUE(status.using_fallback);
  EXPECT_EQ(rig.frontend.payloads(event::kHotkeyRuntimeStatus).back(), tq_base::to_json(status));

  binder->on_edge(HotkeyEdge::Pressed);
  EXPECT_EQ(rig.frontend.payloads(event::kHotkey).at(0).dump(),
            R"({"state":"pressed","shortcut":"Command+Shift+Space","mode":"dictate","trigger":"hold_to_talk"})");
  EXPECT_TRUE(tq_test::eventually([&] { return dictation.is_recording(); }));

  binder->taken.insert("Command+Shift+Space");
  EXPECT_THAT(error_text(bind("Fn")), HasSubstr("'Fn' is not available (taken)"));
  EXPECT_EQ(hotkey.current_hotkey_runtime_status().active_shortcut, std::nullopt);
}

TEST_F(DictationHotkeyTest, OnceTheDesktopDeclinedNoFurtherShortcutIsTried) {
  struct Row {
    std::string shortcut;
    std::vector<std::string> tried;
    std::string error;
  };
  binder->taken = {"Fn"};
  binder->declined = {"Control+Option+D", "Option+Space"};
  const Row rows[] = {
      {"Control+Option+D",
       {"Control+Option+D"},
       "'Control+Option+D' is not available (it was refused). The desktop chooses the keys, so no other shortcut is "
       "tried."},
      // The key that the desktop can't bind, and then the first fallback, which it asks the user for.
      {"Fn",
       {"Fn", "Option+Space"},
       "'Fn' is not available (taken), nor is 'Option+Space' (it was refused). The desktop chooses the keys, so no "
       "other shortcut is tried."},
  };
  for (const auto& row : rows) {
    binder->tried.clear();
    EXPECT_EQ(error_text(bind(row.shortcut)), row.error);
    EXPECT_EQ(binder->tried, row.tried);
    const auto status = hotkey.current_hotkey_runtime_status();
    EXPECT_EQ(status.active_shortcut, std::nullopt);
    EXPECT_EQ(status.note, row.error);
  }
}

TEST_F(DictationHotkeyTest, TellsThePageWhatTheDesktopAssignedOrMustBindItself) {
  binder->assigned = "Press <Control><Alt>space";
  must(bind("Control+Option+Space"));
  auto status = hotkey.current_hotkey_runtime_status();
  EXPECT_EQ(status.assigned_trigger, "Press <Control><Alt>space");
  EXPECT_EQ(status.desktop_binding_program, std::nullopt);

  binder->assigned.clear();
  binder->desktop_binds = true;
  must(bind("Control+Option+Space"));
  status = hotkey.current_hotkey_runtime_status();
  EXPECT_EQ(status.assigned_trigger, std::nullopt);
  EXPECT_EQ(status.desktop_binding_program, tq_base::executable_path().string());
}

TEST_F(DictationHotkeyTest, ADrivenReleaseThatOvertookItsPressStillEndsThatPress) {
  const tq_types::HotkeyConfig config{"Control+Shift+Space"};
  const auto states = [&] {
    std::string seen;
    for (const auto& payload : rig.frontend.payloads(event::kHotkey)) seen += payload["state"].dump() + " ";
    return seen;
  };
  hotkey.drive(HotkeyEdge::Released, config, 100);
  EXPECT_EQ(states(), "");
  hotkey.drive(HotkeyEdge::Pressed, config, 100);
  EXPECT_EQ(states(), R"("pressed" "released" )");

  // In order, with the desktop's repeat.
  hotkey.drive(HotkeyEdge::Pressed, config, 200);
  hotkey.drive(HotkeyEdge::Pressed, config, 200);
  hotkey.drive(HotkeyEdge::Released, config, 201);
  EXPECT_EQ(states(), R"("pressed" "released" "pressed" "released" )");

  // A stray release belongs to no later press, which stays down.
  hotkey.drive(HotkeyEdge::Released, config, 300);
  hotkey.drive(HotkeyEdge::Pressed, config, 301);
  EXPECT_EQ(states(), R"("pressed" "released" "pressed" "released" "pressed" )");
}

}  // namespace
}  // namespace tq_desktop
