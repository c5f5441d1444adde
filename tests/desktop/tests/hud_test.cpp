#include <set>

#include "tq_desktop_rig/backend.hpp"
#include "tq_desktop_rig/desktop.hpp"
#include "tq_desktop_rig/target_app.hpp"
#include "tq_native/tq_mac.h"
#include "tq_os_bridge/desktop_os_bridge.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

using tq_test::eventually;
using tq_test::must;
using tq_types::DictationMode;
using tq_types::HudState;

constexpr const char* kTitle = "Quelvo dictation status";

TEST(Hud, ShowsEachStateWithoutTakingTheFocus) {
  const Screen screen;
  const SessionBus bus;
  TargetApp editor;
  const std::vector<float> levels{0.2f, 0.5f, 0.9f, 0.6f, 0.8f, 0.3f, 0.7f, 0.4f, 0.9f, 0.5f, 0.3f, 0.1f};
  const std::pair<std::string, HudState> states[] = {
      {"recording", {true, DictationMode::Dictate, true, false, levels, "Listening…", "PocketSphinx (on-device)"}},
      {"processing", {true, DictationMode::Command, false, true, {}, "Transcribing…", "Whisper Base"}},
      {"result",
       {true, DictationMode::Scribe, false, false, {}, "Please send me the report by Friday.", "Whisper Base"}},
      {"shielded",
       {true,
        DictationMode::Dictate,
        false,
        false,
        {},
        "The text could not be inserted: the field is protected. Your words are on the clipboard.",
        "Whisper Base",
        true}},
  };
  with_linux_backend([&] {
    const auto bridge = tq_os_bridge::create_default_bridge();
    std::set<std::string> pictures;
    const tq_test::TempDir folder;
    const auto picture_of = [&](WindowFrame frame) {
      screen.screenshot(folder / "hud.rgb", frame);
      return must(tq_base::read_file(folder / "hud.rgb"));
    };
    for (const auto& [name, state] : states) {
      must(bridge->push_hud_state(state));
      ASSERT_TRUE(eventually([&] { return screen.find_window(kTitle).has_value(); }));
      const WindowFrame frame = must(screen.find_window(kTitle));
      EXPECT_TRUE(eventually([&] { return pictures.insert(picture_of(frame)).second; })) << name;
      screen.keep_screenshot("hud-" + name, frame);
      screen.click(frame.x + frame.width / 2, frame.y + frame.height / 2);
      EXPECT_TRUE(editor.has_focus()) << name;
    }
    must(bridge->push_hud_state({}));
    EXPECT_TRUE(eventually([&] { return !screen.find_window(kTitle); }));

    EXPECT_FALSE(tq_mac_voiceover_enabled());
    bus.set_screen_reader_running(true);
    EXPECT_TRUE(eventually(tq_mac_voiceover_enabled));
  });
}

}  // namespace
}  // namespace tq_desktop_rig
