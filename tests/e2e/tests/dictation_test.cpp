#include <gmock/gmock.h>

#include <csignal>
#include <format>

#include "tq_e2e/installed_whisper.hpp"
#include "tq_e2e/program.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/room_noise.hpp"

namespace tq_e2e {
namespace {

using namespace tq_desktop_rig;
using testing::HasSubstr;
using testing::Not;
using tq_test::eventually;
using tq_test::must;

constexpr std::string_view kResult = "tq://dictation-result", kState = "tq://dictation-state";
// The sentence as the built-in clean-up writes what the recogniser heard.
constexpr std::string_view kWritten = "Please send me the report by friday.";

class RealDictation : public testing::Test, protected UserDesktop {
 protected:
  void start() {
    app.emplace(std::vector<std::string>{"--autostart"});
    app->collect(kResult);
    app->collect(kState);
  }

  void use_hotkey(std::string_view shortcut, std::string_view trigger) {
    app->ok("update_hotkey_config",
            std::format(R"({{"config": {{"shortcut": "{}", "trigger": "{}", "mode": "dictate", "debounce_ms": 80}}}})",
                        shortcut, trigger));
  }

  std::string next_error() {
    for (;;) {
      const Json state = app->next_event(kState);
      if (state["status"] == "error" || state["status"] == "idle") return state["message"].dump();
    }
  }

  const Sound words = speech(clear_sentence);
  std::optional<DrivenApp> app;
};

TEST_F(RealDictation, AHeldHotkeyPutsTheSentenceInATextEditorAndInTheEncryptedHistory) {
  start();
  const auto file = home.write("letter.txt", "");
  const auto editor = tq_desktop_rig::start({.program = "mousepad", .arguments = {"--disable-server", file}});
  ASSERT_TRUE(eventually([&] { return screen.active_window_title().contains("letter.txt"); }));

  dictate(words);
  EXPECT_EQ(app->next_event(kResult)["pasted"], true);
  screen.keep_screenshot("dictated");
  EXPECT_TRUE(eventually([&] {
    screen.tap({"Control_L", "s"});
    return must(tq_base::read_file(file)).contains(kWritten);
  }));
  EXPECT_EQ(app->program().end_by(SIGTERM), "exit status: 0");

  EXPECT_EQ(try_run("grep", {"-rli", "-e", "the report by", home.path()}), file.string() + "\n");
  EXPECT_THAT(must(tq_base::read_file(data_dir() / "quelvo.db")), Not(testing::StartsWith("SQLite")));
  start();
  EXPECT_THAT(app->ok("list_history")[0]["final_text"].dump(), HasSubstr(kWritten));
}

TEST_F(RealDictation, DictationsInARowAreSpacedAndJoinTheSentenceBeforeThem) {
  start();
  TargetApp editor({.text = "It was in his power to do"});
  dictate(words);
  app->next_event(kResult);
  dictate(words);
  app->next_event(kResult);
  EXPECT_EQ(editor.text(),
            std::string("It was in his power to do please send me the report by friday. ") + std::string(kWritten));
}

TEST_F(RealDictation, ATrainedWhisperModelWritesWhatAPersonSaidIntoTheEditor) {
  const auto model =
      install_trained_whisper_model("openai/whisper-tiny.en", "whisper-tiny.en", "Whisper Tiny (English)");
  if (!model) GTEST_SKIP() << model.error();
  start();
  TargetApp editor;

  const auto& recording = tq_test::real_recording("sense_and_sensibility_01_austen_64kb-0930");
  Sound voice{.samples = std::vector<float>(16'000 / 2)};
  voice.samples.append_range(recording.samples);
  voice.samples.resize(voice.samples.size() + 16'000 / 2);
  dictate(voice);
  EXPECT_EQ(app->next_event(kResult)["dictation"]["record"]["stt_provider_id"], "whisper-tiny.en");
  if (tq_stt::local::copies_pay_here()) {
    EXPECT_THAT(app->program().errors(), HasSubstr("loaded the whisper model weights=quantized"));
  }
  EXPECT_TRUE(eventually([&] { return tq_test::word_errors(recording.words, editor.text()) <= 1; })) << editor.text();
}

TEST_F(RealDictation, AToggleStartsAndStopsItAlsoOnAPunctuationKey) {
  start();
  use_hotkey("Control+/", "toggle_to_talk");
  TargetApp editor;
  screen.tap({"Control_L", "slash"});
  say(words);
  screen.tap({"Control_L", "slash"});
  app->next_event(kResult);
  EXPECT_THAT(editor.text(), HasSubstr(kWritten));
}

TEST_F(RealDictation, AShiftOnlyChordOnALetterIsRefusedSoCapitalsStillType) {
  start();
  const auto refused = app->call(
      "update_hotkey_config",
      R"({"config": {"shortcut": "Shift+C", "trigger": "hold_to_talk", "mode": "dictate", "debounce_ms": 80}})");
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error(), HasSubstr("add Control, Alt or Super"));
  EXPECT_EQ(app->ok("get_hotkey_runtime_status")["active_shortcut"], "Control+Shift+Space");

  TargetApp editor;
  for (const char* letter : {"c", "a", "t"}) screen.tap({"Shift_L", letter});
  EXPECT_EQ(editor.await_text("CAT"), "CAT");
}

TEST_F(RealDictation, ADoubleTapLatchesIt) {
  start();
  use_hotkey("Control+Shift+Space", "double_tap_latch");
  TargetApp editor;
  screen.press({"Control_L", "Shift_L", "space"});
  screen.release({"space"});
  screen.press({"space"});
  release_hotkey();
  say(words);
  tap_hotkey();
  app->next_event(kResult);
  EXPECT_THAT(editor.text(), HasSubstr(kWritten));
}

// Through the launcher, as a compositor's binding runs it, unless told otherwise.
std::string send_dictation_key(std::string_view word, const std::filesystem::path& program = launcher()) {
  const Program sender({"--dictation", std::string(word)}, {}, program);
  const std::string status = sender.await_exit();
  return status + " " + sender.errors();
}

TEST_F(RealDictation, TheDesktopsOwnKeyBindingDrivesItThroughTheCommandLine) {
  // A Quelvo started directly still hands the key on, with the launcher's words.
  const std::filesystem::path direct = tq_test::built_program("Quelvo");
  for (const auto& program : {launcher(), direct})
    EXPECT_THAT(send_dictation_key("press", program), HasSubstr("exit status: 1 Quelvo is not running")) << program;
  start();
  for (const auto& program : {launcher(), direct})
    EXPECT_THAT(send_dictation_key("hold", program), HasSubstr("exit status: 2 usage:")) << program;
  EXPECT_THAT(send_dictation_key("", launcher()), HasSubstr("exit status: 2 usage:"));
  TargetApp editor;
  EXPECT_EQ(send_dictation_key("press"), "exit status: 0 ");
  // As a held key repeats: the take goes on.
  EXPECT_EQ(send_dictation_key("press"), "exit status: 0 ");
  say(words);
  EXPECT_EQ(send_dictation_key("release"), "exit status: 0 ");
  app->next_event(kResult);
  EXPECT_THAT(editor.text(), HasSubstr(kWritten));

  send_dictation_key("toggle");
  say(words);
  send_dictation_key("toggle");
  app->next_event(kResult);
  EXPECT_THAT(editor.text(), HasSubstr(std::format("{0} {0}", kWritten)));
}

TEST_F(RealDictation, TheTrayStartsAndStopsItAndItsIconMovesMeanwhile) {
  start();
  TargetApp editor;
  const std::string idle = tray.icon_file();
  tray.click("Start Dictation");
  std::set<std::string> pictures;
  EXPECT_TRUE(eventually([&] {
    pictures.insert(must(tq_base::read_file(tray.icon_file())));
    return pictures.size() > 3;
  }));
  say(words);
  tray.click("Stop Dictation");
  app->next_event(kResult);
  EXPECT_THAT(editor.text(), HasSubstr(kWritten));
  EXPECT_TRUE(eventually([&] { return tray.icon_file() == idle; }));
}

TEST_F(RealDictation, APasswordFieldGetsNothingAndNothingIsStored) {
  start();
  TargetApp login({.field = Field::Password});
  dictate(words);
  const Json result = app->next_event(kResult);
  EXPECT_THAT(result["paste_error"].dump(), HasSubstr("password"));
  EXPECT_EQ(result["dictation"]["persisted"], false);
  EXPECT_EQ(login.text(), "");
  EXPECT_EQ(app->ok("list_history"), Json::array());
}

TEST_F(RealDictation, APassphrasePromptWithNoAccessibilityTreeGetsNoPaste) {
  start();
  TargetApp prompt({.field = Field::Entry, .window_class = "Pinentry", .accessible = false});
  dictate(words);
  EXPECT_THAT(app->next_event(kResult)["paste_error"].dump(), HasSubstr("password"));
  EXPECT_EQ(prompt.text(), "");
  EXPECT_EQ(app->ok("list_history"), Json::array());
}

TEST_F(RealDictation, AModelServerGetsFencedAndScrubbedText) {
  const tq_test::LoopbackServer server(
      tq_test::WireReply{.body = R"({"choices": [{"message": {"content": "Sent"}}]})"});
  start();
  select_service(*app, "fast_llm", server, "model");
  TargetApp editor({.text = "My number is 123-45-6789 today. "});
  dictate(words);
  app->next_event(kResult);
  EXPECT_THAT(editor.text(), HasSubstr("Sent"));

  const std::string prompt = server.requests().at(0).body;
  EXPECT_THAT(prompt, testing::ContainsRegex("<UNTRUSTED_TRANSCRIPT>[^<]*the report by friday[^<]*</UNTRUSTED_"));
  EXPECT_THAT(prompt, testing::ContainsRegex("<UNTRUSTED_CONTEXT>[^<]*My number is .REDACTED_SSN[^<]*</UNTRUSTED_"));
  EXPECT_THAT(prompt, Not(HasSubstr("6789")));
}

TEST_F(RealDictation, InHollinModeACloudProviderGetsNoConnection) {
  const tq_test::LoopbackServer cloud(tq_test::WireReply{});
  start();
  select_service(*app, "fast_llm", cloud, "model");
  app->collect("tq://privacy-policy-updated");
  tray.click("Hollin Mode");
  EXPECT_EQ(app->next_event("tq://privacy-policy-updated")["air_gapped_local_only"], true);

  dictate(words);
  EXPECT_THAT(next_error(), HasSubstr("Hollin Mode"));
  select_service(*app, "stt", cloud, "whisper-1");
  dictate(words);
  EXPECT_THAT(next_error(), HasSubstr("Hollin Mode"));
  EXPECT_THAT(cloud.requests(), testing::IsEmpty());
}

TEST_F(RealDictation, ALostMicrophoneInsertsWhatWasHeardAndSaysTheRestWasLostButNeverThatItIsMuted) {
  start();
  app->collect("tq://dictation-meter");
  TargetApp editor;
  press_hotkey();
  say(words);
  sound.unplug("microphone");
  Json meter;
  do {
    meter = app->next_event("tq://dictation-meter");
    EXPECT_EQ(meter["mic_muted"], false);
  } while (meter["microphone_lost"] != true);
  release_hotkey();

  const Json result = app->next_event(kResult);
  EXPECT_EQ(result["pasted"], true);
  EXPECT_THAT(result["cut_short"].dump(), HasSubstr("The microphone was lost"));
  EXPECT_THAT(editor.text(), HasSubstr("send me the report by friday"));
  EXPECT_EQ(app->ok("get_mic_status")["muted"], false);
}

TEST_F(RealDictation, AVolumeLeftDuckedByAKillIsPutBackAtTheNextStart) {
  sound.pactl({"set-sink-volume", "speakers", "130%"});
  start();
  press_hotkey();
  await_open_microphone();
  ASSERT_TRUE(eventually([&] { return sound.volume_percent() == 15; }));
  app->program().end_by(SIGKILL);
  release_hotkey();
  EXPECT_EQ(sound.volume_percent(), 15);

  app.reset();
  start();
  EXPECT_TRUE(eventually([&] { return sound.volume_percent() == 130; }));
}

TEST_F(RealDictation, ASoundWithoutWordsIsCalledNoSpeech) {
  start();
  dictate(tone(50, 0.5, 0.002));
  EXPECT_THAT(next_error(), HasSubstr("No speech detected in recording."));
}

// Engines write notes on sounds for it, or a short word, which would be inserted and kept as a dictation.
TEST_F(RealDictation, RoomNoiseUnderTheHotkeyInsertsAndKeepsNothingAndSaysThatNoSpeechWasHeard) {
  const struct {
    std::string_view repository, model_id, display_name;
  } engines[] = {{"the platform's recogniser", "", ""},
                 {"openai/whisper-tiny.en", "whisper-tiny.en", "Whisper Tiny (English)"},
                 {"openai/whisper-base", "whisper-base", "Whisper Base (99+ Languages)"}};
  for (const auto& [repository, model_id, display_name] : engines) {
    app.reset();
    if (!model_id.empty()) {
      const auto model = install_trained_whisper_model(repository, model_id, display_name);
      if (!model) GTEST_SKIP() << model.error();
    }
    start();
    TargetApp editor;
    for (const auto colour : {tq_test::NoiseColour::White, tq_test::NoiseColour::Pink}) {
      dictate({.samples = tq_test::room_noise(colour, 3, -45, /*seed=*/7)});
      EXPECT_THAT(next_error(), HasSubstr("No speech detected in recording.")) << repository;
    }
    EXPECT_EQ(editor.text(), "") << repository;
    EXPECT_EQ(app->ok("list_history"), Json::array()) << repository;
  }
}

TEST_F(RealDictation, OnWaylandItSaysWhatIsOutOfReachAndKeepsTheWords) {
  // With no X11 window in front, the rig looks to the program as a Wayland window does.
  const tq_test::ScopedVariable session("XDG_SESSION_TYPE", "wayland");
  start();
  EXPECT_THAT(app->ok("get_hotkey_runtime_status")["note"].dump(), HasSubstr("On Wayland"));
  dictate(words);
  EXPECT_THAT(app->next_event(kResult)["paste_error"].dump(), HasSubstr("On Wayland"));
  EXPECT_THAT(must(screen.clipboard()), HasSubstr(kWritten));
}

}  // namespace
}  // namespace tq_e2e
