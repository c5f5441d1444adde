#include <gmock/gmock.h>

#include <cmath>
#include <future>
#include <numeric>

#include "exports/runtime.hpp"
#include "tq_base/owned.hpp"
#include "tq_native/tq_mac.h"
#include "tq_platform/scripted/backend.hpp"
#include "tq_test/check.hpp"

namespace tq_native {
namespace {

using namespace std::chrono_literals;
using namespace tq_platform;
using testing::ElementsAre;
using testing::HasSubstr;
using Source = ScriptedAudioCapture::Source;

std::string take(char* text) { return text ? tq_base::Owned<char, tq_mac_free_string>(text).get() : "NULL"; }

struct Native : testing::Test {
  ScriptedBackend os = ScriptedBackend::install();
  void focus(const std::string& bundle_id) { os.focus->script.lock()->application->bundle_id = bundle_id; }
  float volume(MixerDevice device) const { return *os.mixer->volume(device, 0); }
};

TEST_F(Native, NeverAsksForTheTextOfABlockedPlace) {
  const ScriptedElement field{{{Attribute::Role, "AXTextField"}, {Attribute::Url, "https://MyBank.example"}}};
  const ScriptedElement toolbar{{{Attribute::Role, "AXToolbar"}}};
  const std::tuple<std::string, std::vector<ScriptedElement>, std::string> rows[] = {
      {"editor", {field, {}, {}, {.is_protected = true}}, "secure_text_field"},
      {"com.apple.Passwords", {field}, "password_manager_app"},
      {"com.google.Chrome.canary", {field, toolbar}, "browser_url_bar"},
      {"org.mozilla.firefox", {field}, "banking_or_auth_context"},
  };
  for (const auto& [bundle_id, elements, reason] : rows) {
    focus(bundle_id);
    os.focus->script.lock()->elements = elements;
    EXPECT_EQ(tq_test::json(take(tq_mac_get_context(9, 9, true)))["hard_blocked_reason"].as_string(), reason);
  }
  EXPECT_THAT(os.focus->record.copy().attributes_read,
              testing::Each(testing::Not(testing::AnyOf(Attribute::Value, Attribute::SelectedText))));
}

TEST_F(Native, TwoQuickPastesGiveBackTheUsersClipboardButNeverOverANewCopy) {
  focus("org.mozilla.firefox");
  os.clipboard->set_text("X");
  EXPECT_EQ(tq_mac_inject_text("one", true), 1);
  EXPECT_EQ(tq_mac_inject_text("two", true), 1);
  os.main_loop->advance(499ms);
  EXPECT_EQ(os.clipboard->text(), "two");
  os.main_loop->advance(1ms);
  EXPECT_EQ(os.clipboard->text(), "X");

  EXPECT_EQ(tq_mac_inject_text("three", true), 1);
  os.clipboard->set_text("Y");
  os.main_loop->advance(1s);
  EXPECT_EQ(os.clipboard->text(), "Y");
}

TEST_F(Native, TypesIntoAVirtualMachineWhenThePasteFails) {
  focus("com.vmware.player");
  os.clipboard->set_text("X");
  os.keyboard->script.lock()->can_paste = false;
  EXPECT_EQ(tq_mac_inject_text("123456789012345😀\r\nb\t", true), 0);
  EXPECT_THAT(os.keyboard->record.copy().strokes, ElementsAre("123456789012345", "😀", "<return>", "b", "<tab>"));
  EXPECT_EQ(os.clipboard->text(), "X");
  os.keyboard->script.lock()->modifiers_stay_down = true;
  EXPECT_EQ(tq_mac_inject_text("a", true), -3);
}

TEST_F(Native, ReportsAHoldAndKeepsTheHotkeyOnlyAfterAParseFailure) {
  static std::vector<std::string> edges;
  const auto record = [](const char* edge, const char*, const char*) { edges.emplace_back(edge); };
  ASSERT_EQ(tq_mac_hotkey_register("Right Option", nullptr, nullptr, false, record), 0);
  EXPECT_EQ(tq_mac_hotkey_register("fn", "Hold_To_Talk", nullptr, false, record), -1);
  for (const KeyCode code : {key::kLeftOption, key::kRightOption}) {
    os.keyboard->send({KeyEvent::Type::FlagsChanged, code, flag::kOption});
    os.clock->advance(200ms);
    os.keyboard->send({KeyEvent::Type::FlagsChanged, code, 0});
  }
  EXPECT_THAT(edges, ElementsAre("pressed", "released"));
  os.keyboard->script.lock()->reports_fn_key = false;
  EXPECT_EQ(tq_mac_hotkey_register("fn", nullptr, nullptr, false, record), -3);
  EXPECT_EQ(os.keyboard->tap_count(), 0u);
}

TEST_F(Native, RestoresEveryDuckedDevice) {
  const MixerDevice headphones{Direction::Output, 7};
  EXPECT_TRUE(tq_mac_duck_audio(0.15f));
  os.mixer->script.lock()->devices[headphones].volumes[0] = 0.6f;
  os.mixer->script.lock()->default_output = headphones;
  EXPECT_TRUE(tq_mac_duck_audio(0.15f));
  EXPECT_EQ(volume(headphones), 0.15f);
  EXPECT_TRUE(tq_mac_restore_audio());
  EXPECT_EQ(volume(ScriptedMixer::kSpeakers), 0.8f);
  EXPECT_EQ(volume(headphones), 0.6f);
}

TEST_F(Native, ADuckDuringARestoreDoesNotSaveTheLoweredVolume) {
  tq_mac_duck_audio(0.15f);
  std::future<bool> late_duck;
  os.mixer->script.lock()->before_volume_write = [&] {
    os.mixer->script.lock()->before_volume_write = nullptr;
    late_duck = std::async(std::launch::async, tq_mac_duck_audio, 0.15f);
    EXPECT_EQ(late_duck.wait_for(50ms), std::future_status::timeout);
  };
  tq_mac_restore_audio();
  EXPECT_TRUE(late_duck.get());
  tq_mac_restore_audio();
  EXPECT_EQ(volume(ScriptedMixer::kSpeakers), 0.8f);
}

TEST_F(Native, CaptureOutlivesAnInfiniteSampleAndALostMicrophone) {
  os.audio_capture->script.lock()->microphone_format.sample_rate = 16000;
  ASSERT_EQ(tq_mac_meeting_capture_start(2, nullptr), 0);
  EXPECT_EQ(tq_mac_meeting_capture_start(2, nullptr), -2);
  os.audio_capture->feed<float>(Source::Microphone, {0.2f, INFINITY, 0.5f});
  os.audio_capture->feed(Source::SystemAudio, std::vector<float>(48000 * 4));
  os.audio_capture->script.lock()->default_device.reset();
  os.audio_capture->report_device_change();
  const auto health = [] { return tq_test::json(take(tq_mac_meeting_capture_status())); };
  ASSERT_TRUE(tq_test::eventually([&] { return health()["error"].is_string(); }));
  EXPECT_EQ(health()["error"].as_string(),
            "The microphone input changed and could not be restarted: No microphone input device is available.");
  EXPECT_EQ(health()["running"].as_bool(), true);
  EXPECT_EQ(health()["microphone"]["peak"].as_f64(), 0.5);
  EXPECT_EQ(health()["system_audio"]["silent_zero_trap"].as_bool(), true);

  os.audio_capture->report_error(Source::SystemAudio, "gone");
  EXPECT_EQ(health()["running"].as_bool(), false);
  float samples[3];
  EXPECT_EQ(tq_mac_meeting_capture_read(0, samples, 3, nullptr), 3);
  EXPECT_THAT(samples, ElementsAre(0.2f, INFINITY, 0.5f));
}

TEST_F(Native, TranscriptionKeepsPartialTextAndExplainsFailures) {
  const std::vector<float> samples(3201);
  const auto transcribe = [&](std::vector<RecognitionEvent> events, const char* locale = nullptr) {
    os.recognizer->script.lock()->events_at_end = std::move(events);
    char* error = nullptr;
    char* reply = tq_mac_stt_transcribe_pcm16k(samples.data(), samples.size(), locale, true, &error);
    return take(reply ? reply : error);
  };
  const RecognitionEvent failure{.error = RecognitionError{false, "a\"b"}};
  EXPECT_EQ(transcribe({{Transcription{"a/b", true, {0}}}}), R"({"confidence":0,"text":"a\/b"})");
  EXPECT_THAT(os.recognizer->tasks.copy()[0].appended_sizes, ElementsAre(3200, 1));
  EXPECT_EQ(transcribe({{Transcription{"so far"}}, failure}), R"({"text":"so far"})");
  EXPECT_EQ(transcribe({failure}), R"x(Apple Speech error: transcriptionFailed("a\"b"))x");
  EXPECT_EQ(transcribe({}, "de"), "Apple Speech error: recognizerUnavailable");
  BridgeRuntime::shared()->limits.dictation = 20ms;
  EXPECT_THAT(transcribe({}), HasSubstr("timed out"));
}

TEST_F(Native, ALiveTranscriptionHearsTheTakeAt16kHzAndIsOverOnceFinishedOrCancelled) {
  os.recognizer->script.lock()->events_at_end = {{Transcription{"ten of clubs", true}}};
  char* error = nullptr;
  const std::int64_t heard = tq_mac_stt_live_start(nullptr, "Headset", 48'000, &error);
  ASSERT_NE(heard, 0) << take(error);
  const std::vector<float> tenth(4800, 0.25f);
  EXPECT_TRUE(tq_mac_stt_live_append(heard, tenth.data(), tenth.size()));
  EXPECT_TRUE(tq_mac_stt_live_append(heard, tenth.data(), tenth.size()));
  EXPECT_EQ(take(tq_mac_stt_live_finish(heard, &error)), R"({"text":"ten of clubs"})");
  const auto task = os.recognizer->tasks.copy().at(0);
  EXPECT_TRUE(task.request.is_live);
  EXPECT_EQ(task.request.microphone, "Headset");
  EXPECT_EQ(std::reduce(task.appended_sizes.begin(), task.appended_sizes.end()), 3200u);
  EXPECT_FALSE(tq_mac_stt_live_append(heard, tenth.data(), tenth.size()));
  EXPECT_EQ(tq_mac_stt_live_finish(heard, &error), nullptr);
  EXPECT_EQ(take(error), "Apple Speech error: sessionNotStarted");

  const std::int64_t dropped = tq_mac_stt_live_start("en-US", nullptr, 16'000, nullptr);
  tq_mac_stt_live_cancel(dropped);
  EXPECT_TRUE(tq_test::eventually([&] { return os.recognizer->tasks.copy().at(1).cancelled; }));
  EXPECT_FALSE(tq_mac_stt_live_append(dropped, tenth.data(), tenth.size()));
  EXPECT_EQ(tq_mac_stt_live_start("de", nullptr, 16'000, &error), 0);
  EXPECT_EQ(take(error), "Apple Speech error: recognizerUnavailable");
}

TEST_F(Native, ALiveTranscriptionAnswersWithoutWaitingForTheRecognizerToWindDown) {
  std::promise<void> wind_down;
  os.recognizer->script.lock()->wound_down = wind_down.get_future().share();
  const std::int64_t heard = tq_mac_stt_live_start(nullptr, "Headset", 16'000, nullptr);
  auto text = std::async(std::launch::async, [&] { return take(tq_mac_stt_live_finish(heard, nullptr)); });
  const bool answered = text.wait_for(30s) == std::future_status::ready;
  wind_down.set_value();
  ASSERT_TRUE(answered);
  EXPECT_THAT(text.get(), HasSubstr(R"("text":"hello world")"));
  EXPECT_TRUE(tq_test::eventually([&] { return os.recognizer->tasks.copy().at(0).gone; }));
}

TEST_F(Native, TheHudSitsAtTheBottomOfTheFocusedScreen) {
  os.display->script.lock()->screens.push_back({{1920, 0, 1000, 800}, {1920, 0, 1000, 800}});
  os.focus->script.lock()->window_frame = Rect{2000, 0, 100, 100};
  EXPECT_FALSE(tq_mac_hud_update("{}"));
  EXPECT_TRUE(tq_mac_hud_update(R"({"visible":true,"mode":"developer","is_recording":true,"is_processing":false,
                                    "streaming_preview":" ","waveform_levels":null})"));
  os.main_loop->settle();
  const auto panel = os.display->record.copy().panels.at(0);
  EXPECT_TRUE(panel.visible);
  EXPECT_EQ(panel.frame, (Rect{2190, 660, 460, 104}));
  EXPECT_EQ(panel.scene.accessibility_value, "Dev, Recording.");
}

}  // namespace
}  // namespace tq_native
