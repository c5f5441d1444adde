#include <gmock/gmock.h>

#include "tq_desktop_rig/hud_place.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_e2e {
namespace {

using namespace tq_desktop_rig;
using testing::HasSubstr;
using tq_test::eventually;
using tq_test::must;

constexpr std::string_view kResult = "tq://dictation-result";
constexpr std::string_view kWritten = "Please send me the report by friday.";

class WaylandDictation : public testing::Test, protected WaylandUserDesktop {
 protected:
  void start() {
    app.emplace(std::vector<std::string>{"--autostart"});
    app->collect(kResult);
  }

  const Sound words = speech(clear_sentence);
  std::optional<DrivenApp> app;
};

TEST_F(WaylandDictation, TheCompositorsBindingPutsTheSentenceInAWaylandEditor) {
  start();
  const auto file = home.write("letter.txt", "");
  const auto editor = tq_desktop_rig::start(
      {.program = "mousepad", .arguments = {"--disable-server", file}, .environment = {{"GDK_BACKEND", "wayland"}}});
  ASSERT_TRUE(
      eventually([&] { return compositor.focused_window().value_or(FocusedWindow{}).title.contains("letter"); }));

  dictate(words);
  app->next_event(kResult);
  EXPECT_TRUE(eventually([&] {
    compositor.tap({"Control_L", "s"});
    return must(tq_base::read_file(file)).contains(kWritten);
  }));
}

TEST_F(WaylandDictation, AnXwaylandWindowWithoutAccessibilityGetsItPastedAndTheClipboardBack) {
  start();
  compositor.copy("mine");
  TargetApp editor({.accessible = false, .on_xwayland = true});
  dictate(words);
  EXPECT_EQ(app->next_event(kResult)["pasted"], true);
  EXPECT_TRUE(eventually([&] { return editor.text().contains(kWritten); }));
  EXPECT_TRUE(eventually([&] { return compositor.clipboard() == "mine"; }));
}

TEST_F(WaylandDictation, AToggleTurnsOnAndOffWithTheBindingsTaps) {
  start();
  app->ok("update_hotkey_config",
          R"({"config": {"shortcut": "Control+Shift+Space", "trigger": "toggle_to_talk", "mode": "dictate",
                         "debounce_ms": 80}})");
  TargetApp editor;
  const Picture before = compositor.picture("dictation-before");
  const auto hud_changed = [&](const std::string& name) {
    return compositor.picture(name).share_changed(before, hud_place::inside(hud_place::frame(hud_place::height)));
  };
  tap_hotkey();
  say(words);
  EXPECT_TRUE(eventually([&] { return hud_changed("dictation-listening") > 0.9; })) << "no HUD while listening";
  EXPECT_TRUE(editor.has_focus());
  tap_hotkey();
  app->next_event(kResult);
  EXPECT_TRUE(eventually([&] { return editor.text().contains(kWritten); }));
  EXPECT_TRUE(eventually([&] { return hud_changed("dictation-after") == 0; })) << "the HUD stayed";
}

TEST_F(WaylandDictation, ADoubleTapOfTheBindingLatchesIt) {
  start();
  app->ok("update_hotkey_config",
          R"({"config": {"shortcut": "Control+Shift+Space", "trigger": "double_tap_latch", "mode": "dictate",
                         "debounce_ms": 80}})");
  TargetApp editor;
  tap_hotkey();
  tap_hotkey();
  say(words);
  tap_hotkey();
  app->next_event(kResult);
  EXPECT_TRUE(eventually([&] { return editor.text().contains(kWritten); }));
}

// The compositor tells of the binding before its command's process reaches us with the same key, which must count once.
TEST_F(WaylandDictation, ABindingThatTogglesStartsAndStopsOnceForEachTap) {
  start();
  TargetApp editor;
  tap_toggle_key();
  say(words);
  tap_toggle_key();
  app->next_event(kResult);
  EXPECT_TRUE(eventually([&] { return editor.text().contains(kWritten); }));
}

TEST_F(WaylandDictation, APasswordFieldGetsNothingAndNothingIsStored) {
  start();
  TargetApp login({.field = Field::Password});
  dictate(words);
  const Json result = app->next_event(kResult);
  EXPECT_THAT(result["paste_error"].dump(), HasSubstr("password"));
  EXPECT_EQ(result["dictation"]["persisted"], false);
  EXPECT_EQ(login.text(), "");
  EXPECT_EQ(app->ok("list_history"), Json::array());
}

}  // namespace
}  // namespace tq_e2e
