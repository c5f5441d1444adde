#include <gmock/gmock.h>

#include <csignal>
#include <ranges>
#include <thread>

#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_e2e/claimed_port.hpp"
#include "tq_e2e/installed_whisper.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_test/busy_cores.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"

namespace tq_e2e {
namespace {

using testing::HasSubstr;
using tq_test::eventually;
using tq_test::must;

class RealProgram : public testing::Test, protected UserDesktop {
 protected:
  bool is_hub_shown() const { return screen.find_window("Quelvo").has_value(); }
  bool hub_gets_focus() const {
    return eventually([&] { return screen.active_window_title() == "Quelvo"; });
  }
  void start_ducked_dictation() const {
    tray.click("Start Dictation");
    ASSERT_TRUE(eventually([&] { return sound.volume_percent() < 100; }));
  }
};

TEST_F(RealProgram, ClosingHidesTheWindowAndASecondStartOrTheTrayBringsItBack) {
  const Program quelvo;
  ASSERT_TRUE(hub_gets_focus());
  EXPECT_EQ(must(screen.find_window("Quelvo")).width, 1180);
  screen.tap({"Alt_L", "F4"});
  ASSERT_TRUE(eventually([&] { return !is_hub_shown(); }));

  const Program second;
  EXPECT_EQ(second.await_exit(), "exit status: 0");
  EXPECT_THAT(second.errors(), HasSubstr("Quelvo is already running"));
  ASSERT_TRUE(hub_gets_focus());
  tq_desktop_rig::run("xdotool", {"getactivewindow", "windowminimize", "--sync"});
  const tq_desktop_rig::TargetApp other;
  tray.click("Open Quelvo Hub");
  EXPECT_TRUE(hub_gets_focus());

  tray.click("Quit Quelvo");
  EXPECT_EQ(quelvo.await_exit(), "exit status: 0");
  // The tray's library complains of the start-up race from which we recover.
  const std::string errors = quelvo.errors();
  for (const std::string_view line : tq_base::split_lines(errors)) {
    EXPECT_TRUE(!line.contains("CRITICAL") || line.contains("g_dbus_proxy_new")) << line;
  }
}

TEST_F(RealProgram, TheTraysSwitchesHoldAtTheNextStartWhichStaysHidden) {
  const auto entry = home / ".config/autostart/app.quelvo.desktop.desktop";
  {
    const Program quelvo({"--autostart"}, {{"QUELVO_LAUNCHER", "/opt/start-quelvo"}});
    for (const char* item : {"Hollin Mode", "Launch at Login", "Start in Tray"}) {
      EXPECT_FALSE(tray.is_checked(item));
      tray.click(item);
    }
    start_ducked_dictation();
    EXPECT_FALSE(is_hub_shown());
    EXPECT_EQ(quelvo.end_by(SIGINT), "exit status: 0");
  }
  EXPECT_THAT(must(tq_base::read_file(entry)), HasSubstr("/opt/start-quelvo"));

  tray.forget_icon();
  const Program quelvo;
  start_ducked_dictation();
  for (const char* item : {"Hollin Mode", "Launch at Login", "Start in Tray"}) EXPECT_TRUE(tray.is_checked(item));
  EXPECT_FALSE(is_hub_shown());
}

TEST_F(RealProgram, EveryWayOutRestoresTheVolume) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    const Program quelvo({"--autostart"});
    start_ducked_dictation();
    EXPECT_EQ(quelvo.end_by(signal), "exit status: 0");
    EXPECT_EQ(sound.volume_percent(), 100);
    tray.forget_icon();
  }

  std::optional<tq_desktop_rig::Screen> doomed(std::in_place);
  const Program quelvo({"--autostart"});
  start_ducked_dictation();
  doomed.reset();
  EXPECT_EQ(quelvo.await_exit(), "exit status: 1");
  EXPECT_EQ(sound.volume_percent(), 100);
}

TEST_F(RealProgram, TheTrayFollowsADarkThemeAndStandsStillWithReducedMotion) {
  home.write(".config/gtk-3.0/settings.ini",
             "[Settings]\ngtk-enable-animations=0\ngtk-application-prefer-dark-theme=1\n");
  const Program quelvo({"--autostart"});
  start_ducked_dictation();
  sound.speak(tq_desktop_rig::tone(440, 0.4));
  EXPECT_THAT(tray.icon_file(), testing::EndsWith("recording-dark0.png"));
}

TEST_F(RealProgram, AFailedStartTellsTheUserAndHarmsNoFile) {
  const auto database = home.write(data_dir() / "quelvo.db", "somebody's data");
  const Program quelvo;
  ASSERT_TRUE(eventually([&] { return screen.active_window_title() == "Quelvo could not start"; }));
  screen.keep_screenshot("failed-start");
  screen.tap({"Escape"});
  EXPECT_EQ(quelvo.await_exit(), "exit status: 1");
  EXPECT_THAT(quelvo.errors(), HasSubstr("Quelvo could not start: "));
  EXPECT_EQ(tq_base::read_file(database), "somebody's data");
}

TEST_F(RealProgram, WithoutItsVaultItRunsAndWarnsThatNothingIsKept) {
  home.write(data_dir() / ".quelvo_vault.bin", "damaged");
  const Program quelvo;
  EXPECT_TRUE(eventually([&] { return is_hub_shown() && screen.find_window("Quelvo started without its vault"); }));
  EXPECT_THAT(quelvo.errors(), HasSubstr("nothing will be kept"));
  EXPECT_EQ(quelvo.end_by(SIGTERM), "exit status: 0");
}

// Whoever reaches the inspector's port could call every command through the Hub.
TEST_F(RealProgram, OnlyTheTestsOwnBuildOpensTheInspectorThatTheEnvironmentNames) {
  for (const auto& [program, opens] : {std::pair{"Quelvo-driven", true}, std::pair{"Quelvo", false}}) {
    const ClaimedPort port;
    const std::string address = "127.0.0.1:" + port.number();
    const Program quelvo({}, {{"WEBKIT_INSPECTOR_SERVER", address}}, tq_test::built_program(program));
    const auto is_listening = [&] { return !tq_desktop_rig::run("ss", {"-Hltn", "src", address}).empty(); };
    if (opens) {
      EXPECT_TRUE(eventually(is_listening)) << program;
    } else {
      // The web view is up once the Hub is shown, and the inspector would have been opened with it.
      ASSERT_TRUE(hub_gets_focus());
      EXPECT_FALSE(is_listening()) << program;
    }
    EXPECT_EQ(quelvo.end_by(SIGTERM), "exit status: 0") << program;
  }
}

/// Real recordings one after the other, with the breath between sentences, until the take lasts `seconds`.
tq_test::Recording take_of_at_least(double seconds) {
  tq_test::Recording take{"take", std::vector<float>(16'000 / 4), {}};
  for (const auto& recording : tq_test::real_recordings()) {
    if (take.seconds() >= seconds) break;
    take.samples.append_range(recording.samples);
    take.samples.resize(take.samples.size() + 16'000 / 5);
    take.words += (take.words.empty() ? "" : " ") + recording.words;
  }
  return take;
}

/// As many of `words` from their start as `count`.
std::string start_of(std::string_view words, std::size_t count) {
  std::string start;
  for (const std::string_view word : tq_base::split_whitespace(words) | std::views::take(count))
    start += (start.empty() ? "" : " ") + std::string(word);
  return start;
}

// Beside a build, Whisper small is still hearing a take for seconds after its release. A user who quits then must not
// wait long for it, and what was heard must be inserted and kept: all of a short take, or the start of a long one.
// Where nothing was heard yet, as when the machine is busier still, Quelvo must say that the words are lost.
TEST_F(RealProgram, QuittingDuringAReleaseBesideBusyCoresEndsSoonAndKeepsTheWordsHeard) {
  const auto model =
      install_trained_whisper_model("openai/whisper-small", "whisper-small", "Whisper Small (99+ Languages)");
  if (!model) GTEST_SKIP() << model.error();
  for (const double seconds : {7.0, 30.0}) {
    const tq_test::Recording take = take_of_at_least(seconds);
    std::string inserted;
    bool said_lost = false;
    {
      const Program quelvo({"--autostart"});
      tq_desktop_rig::TargetApp editor;
      const tq_test::BusyCores loops;
      press_hotkey();
      say({.samples = take.samples});
      release_hotkey();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const auto asked = std::chrono::steady_clock::now();
      tray.click("Quit Quelvo");
      EXPECT_EQ(quelvo.await_exit(), "exit status: 0");
      EXPECT_LE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(7)) << seconds;
      inserted = editor.text();
      said_lost = quelvo.errors().contains("so its words are lost");
    }
    tray.forget_icon();
    DrivenApp again({"--autostart"});
    const std::string kept(again.ok("list_history")[0]["raw_transcript"].as_string().value_or(""));
    const std::size_t words = tq_test::word_count(kept);
    EXPECT_EQ(words == 0, said_lost) << seconds << " s: \"" << kept << "\"";
    EXPECT_LE(tq_test::word_errors(start_of(take.words, words), kept), 2 + words / 10) << kept;
    EXPECT_LE(tq_test::word_errors(kept, inserted), 1U) << inserted;
    tray.forget_icon();
  }
}

TEST(RealProgramWithoutTray, GetsItsIconWhenATrayComesLate) {
  const tq_desktop_rig::Desktop desktop;
  const Program quelvo;
  ASSERT_TRUE(eventually([&] { return desktop.screen.find_window("Quelvo").has_value(); }));
  // Past the program's second try, if the machine is quick enough; the outcome must be the same either way.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const TrayHost tray;
  tray.click("Quit Quelvo");
  EXPECT_EQ(quelvo.await_exit(), "exit status: 0");
}

TEST(RealProgramWithoutDisplay, SaysSoInOneLine) {
  const Program quelvo;
  EXPECT_EQ(quelvo.await_exit(), "exit status: 1");
  EXPECT_EQ(quelvo.errors(), "Quelvo needs a graphical desktop, but no display could be opened.\n");
}

}  // namespace
}  // namespace tq_e2e
