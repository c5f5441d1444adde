#include <latch>

#include "live_rig.hpp"
#include "testing/model_server.hpp"

namespace tq_desktop {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using tq_test::error_text;
using tq_test::eventually;
using tq_test::must;
using LiveDictationTest = LiveTest;

TEST_F(LiveDictationTest, SpeechBecomesInsertedAndStoredTextWhileOtherAudioIsDucked) {
  EXPECT_EQ(rig.ok("start_live_dictation")["device_name"], "Built-in Microphone");
  EXPECT_TRUE(bridge->snapshot().ducking_active);
  const auto monotonic_us = [] {
    return duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  const std::int64_t before_speech = monotonic_us();
  speak(1);
  const std::int64_t after_speech = monotonic_us();
  ASSERT_TRUE(eventually([&] { return !rig.frontend.payloads(event::kDictationMeter).empty(); }));
  EXPECT_EQ(rig.frontend.payloads(event::kDictationMeter)[0]["waveform_levels"].items().size(), 12u);

  const Json result = must(stop());
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report."));
  EXPECT_EQ(result["audio_duration_ms"], 1000);
  EXPECT_THAT(result["first_block_monotonic_us"].as_i64(),
              testing::Optional(testing::AllOf(testing::Ge(before_speech), testing::Le(after_speech))));
  EXPECT_THAT(rig.frontend.payloads(event::kDictationResult), ElementsAre(result));
  EXPECT_THAT(statuses(), ElementsAre("recording", "processing", "idle"));
  EXPECT_FALSE(bridge->snapshot().ducking_active);
  EXPECT_EQ(open_microphones(), 0u);
  EXPECT_TRUE(eventually([&] { return !bridge->snapshot().hud_history.back().visible; }));

  rig.restart();
  EXPECT_EQ(rig.ok("list_history")[0], result["dictation"]["record"]);
}

TEST_F(LiveDictationTest, ATakeNotWorthTranscribingIsRefusedAndNoIdleFollows) {
  const std::pair<std::function<void()>, std::string_view> rows[] = {
      {[&] { speak(0.1); }, "Recording too short (<150 ms) — hold or speak a little longer."},
      {[&] { speak(1, 0); }, "Microphone returned silent zeros"},
      {[&] { rig.audio->report_error(tq_platform::ScriptedAudioCapture::Source::Microphone, "unplugged"); },
       "unplugged"},
      {[&] { speak(1), bridge->hears.replace([] { return " "; }); }, "No speech detected in recording."},
      {[&] { speak(1), bridge->hears.replace([] { return " [BLANK_AUDIO] (buzzing)"; }); },
       "No speech detected in recording."},
      {[&] { speak(1, 0), bridge->muted = true; }, "Microphone is muted — click Unmute Mic to record."},
      {[&] { rig.ok("cancel_live_dictation"); }, "no active dictation recording"},
  };
  for (const auto& [happen, message] : rows) {
    rig.ok("start_live_dictation");
    happen();
    const std::string error = error_text(stop());
    EXPECT_THAT(error, HasSubstr(message));
    EXPECT_EQ(rig.frontend.payloads(event::kDictationState).back()["message"], error);
    EXPECT_FALSE(bridge->snapshot().ducking_active);
  }
  EXPECT_THAT(bridge->pasted.copy(), IsEmpty());
  EXPECT_EQ(rig.ok("list_history"), Json::array());
}

TEST_F(LiveDictationTest, SpeechIsKeptWhenAGatedPauseOrAMuteFollowsIt) {
  rig.ok("start_live_dictation");
  speak(1);
  speak(1, 0);
  bridge->muted = true;
  EXPECT_EQ(must(stop())["pasted"], true);
}

TEST_F(LiveDictationTest, WithNoMicrophoneNothingStartsOrDucks) {
  rig.audio->script.lock()->default_device.reset();
  EXPECT_NE(rig.error("start_live_dictation"), "(no error)");
  EXPECT_THAT(statuses(), ElementsAre("error"));
  EXPECT_FALSE(bridge->snapshot().ducking_active);
}

TEST_F(LiveDictationTest, AFailedModelLeavesTheTranscriptOnTheClipboard) {
  const tq_test::LoopbackServer server(tq_test::WireReply{.status = 500});
  select_model_server(rig.state(), server);
  EXPECT_THAT(error_text(dictate()),
              testing::AllOf(HasSubstr("500"), testing::EndsWith("Your words are on the clipboard.")));
  EXPECT_THAT(bridge->snapshot().clipboard_history, ElementsAre("um please send the report"));
  EXPECT_THAT(bridge->pasted.copy(), IsEmpty());
}

TEST_F(LiveDictationTest, AFailedStoreStillInsertsAndThenReportsItself) {
  rig.execute_sql("CREATE TRIGGER full BEFORE INSERT ON dictations BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  EXPECT_THAT(error_text(dictate()), HasSubstr("disk is full"));
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report."));
  EXPECT_EQ(statuses().back(), "error");
}

TEST_F(LiveDictationTest, ConsecutiveDictationsAreSpacedAndJoinTheSentenceBeforeThem) {
  bridge->hears.replace([] { return "for he was not"; });
  bridge->edit()->text_before_caret = "in his power to do";
  must(dictate());
  bridge->edit()->text_before_caret = "in his power to do for he was not.";
  must(dictate());
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre(" for he was not.", " For he was not."));
  EXPECT_EQ(rig.ok("list_history")[0]["final_text"], "For he was not.");
}

TEST_F(LiveDictationTest, TextThatCannotBeInsertedGoesToTheClipboard) {
  bridge->refuses_paste = true;
  const Json result = must(dictate());
  EXPECT_EQ(result["pasted"], false);
  EXPECT_EQ(result["paste_error"],
            "The text could not be inserted: no window takes it. Your words are on the clipboard.");
  EXPECT_THAT(bridge->snapshot().clipboard_history, ElementsAre("Please send the report."));
}

// There the user pastes next, and our words would go in as a wrong password where their own clipboard belongs.
TEST_F(LiveDictationTest, TextThatAPromptTookTheFocusFromIsNotLeftOnTheClipboard) {
  bridge->loses_focus_to_prompt = true;
  const Json result = must(dictate());
  EXPECT_EQ(result["pasted"], false);
  EXPECT_EQ(result["paste_error"],
            "A password field or prompt took the focus just before the paste, so nothing was typed, and the clipboard "
            "was left as it was.");
  EXPECT_THAT(bridge->snapshot().clipboard_history, IsEmpty());
}

TEST_F(LiveDictationTest, TextThatTheFieldDoesNotConfirmIsAlsoLeftOnTheClipboardAndNotPastedAgain) {
  bridge->leaves_paste_unconfirmed = true;
  const Json result = must(dictate());
  EXPECT_EQ(result["pasted"], false);
  EXPECT_THAT(result["paste_error"].dump(), HasSubstr("did not confirm"));
  EXPECT_THAT(result["paste_error"].dump(), HasSubstr("Your words are on the clipboard."));
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report."));
  EXPECT_THAT(bridge->snapshot().clipboard_history, ElementsAre("Please send the report."));
}

TEST_F(LiveDictationTest, ALostMicrophoneKeepsWhatWasHeardAndSaysThatTheRestWasLost) {
  rig.ok("start_live_dictation");
  speak(1);
  rig.audio->report_error(tq_platform::ScriptedAudioCapture::Source::Microphone, "the device was disconnected");
  ASSERT_TRUE(eventually([&] { return bridge->snapshot().hud_history.back().streaming_preview.contains("lost"); }));
  const Json result = must(stop());
  EXPECT_EQ(result["pasted"], true);
  EXPECT_THAT(result["cut_short"].dump(), HasSubstr("The microphone was lost"));
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("Please send the report."));
  EXPECT_THAT(rig.frontend.payloads(event::kDictationState).back()["message"].dump(), HasSubstr("was lost"));
  EXPECT_TRUE(std::ranges::any_of(bridge->snapshot().hud_history, [](const auto& hud) {
    return hud.streaming_preview.starts_with("The microphone was lost");
  }));
  for (const Json& meter : rig.frontend.payloads(event::kDictationMeter)) EXPECT_EQ(meter["mic_muted"], false);
}

TEST_F(LiveDictationTest, WhatIsSaidIntoAPasswordFieldIsNeitherStoredNorShown) {
  bridge->edit()->focused_context.ax_subrole = "AXSecureTextField";
  EXPECT_EQ(must(dictate())["dictation"]["persisted"], false);
  EXPECT_EQ(rig.ok("list_history"), Json::array());
  for (const auto& hud : bridge->snapshot().hud_history) EXPECT_FALSE(hud.streaming_preview.contains("report"));
}

TEST_F(LiveDictationTest, ACommandNeedsARealModelAndLeavesTheSelectionAloneWithoutOne) {
  bridge->edit()->selected_text = "the old text";
  EXPECT_THAT(error_text(dictate("command")), HasSubstr("Models & Providers"));

  const tq_test::LoopbackServer server(chat_reply("the new text"));
  select_model_server(rig.state(), server);
  must(dictate("command"));
  EXPECT_THAT(server.requests().at(0).body, HasSubstr("the old text"));

  rig.ok("start_live_dictation", R"({"mode": "command"})");
  speak(1);
  rig.state().provider_selection.replace({});
  EXPECT_THAT(error_text(stop()),
              testing::AllOf(HasSubstr("Models & Providers"), testing::EndsWith("Your words are on the clipboard.")));
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("the new text"));
  EXPECT_THAT(bridge->snapshot().clipboard_history, ElementsAre("um please send the report"));
}

TEST_F(LiveDictationTest, ACommandDoesNotReplaceASelectionThatTheModelSawOnlyInPart) {
  const tq_test::LoopbackServer server(chat_reply("the new text"));
  select_model_server(rig.state(), server);
  for (const std::string& selection : {std::string(500, 'a'), std::string("Mine is 123-45-6789.")}) {
    bridge->edit()->selected_text = selection;
    EXPECT_THAT(must(dictate("command"))["paste_error"].dump(), HasSubstr("not replaced"));
  }
  EXPECT_THAT(bridge->pasted.copy(), IsEmpty());
  EXPECT_THAT(bridge->snapshot().clipboard_history, ElementsAre("the new text", "the new text"));
  EXPECT_EQ(must(dictate())["pasted"], true);
}

// Unless the take is heard as a stream, which keeps its start.
TEST_F(LiveDictationTest, TheHudSaysWhenALongTakeLosesItsStart) {
  bridge->hears_live = true;
  rig.ok("start_live_dictation");
  speak(121);
  EXPECT_TRUE(
      eventually([&] { return bridge->snapshot().hud_history.back().streaming_preview.contains("being cut"); }));
}

TEST_F(LiveDictationTest, TheNextTakeRecordsWhileTheLastIsTranscribedAndTheTextsKeepTheirOrder) {
  std::latch second_began(1);
  int takes = 0;
  bridge->hears.replace([&] {
    second_began.wait();
    return ++takes == 1 ? "First" : "Second";
  });
  rig.ok("start_live_dictation");
  speak(1);
  rig.core().toggle_dictation();
  ASSERT_TRUE(eventually([&] { return open_microphones() == 0; }));
  rig.ok("start_live_dictation");
  second_began.count_down();
  ASSERT_TRUE(eventually([&] { return statuses().size() == 5; }));
  EXPECT_EQ(statuses().back(), "recording");
  speak(1);
  must(stop());
  EXPECT_THAT(bridge->pasted.copy(), ElementsAre("First.", "Second."));
}

TEST_F(LiveDictationTest, QuittingClosesTheMicrophoneAndRestoresTheVolume) {
  rig.ok("start_live_dictation");
  rig.core().shut_down();
  EXPECT_EQ(open_microphones(), 0u);
  EXPECT_FALSE(bridge->snapshot().ducking_active);
  EXPECT_EQ(rig.error("start_live_dictation"), "Quelvo is quitting.");
}

}  // namespace
}  // namespace tq_desktop
