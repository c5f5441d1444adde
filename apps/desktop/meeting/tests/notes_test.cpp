#include "meeting/seed_transcript.hpp"
#include "meeting_rig.hpp"

namespace tq_desktop::meeting {
namespace {

using tq_notetaker::CaptureMode;

std::vector<std::string> parsed(std::string_view text, CaptureMode mode) {
  std::vector<std::string> lines;
  for (const auto& segment : parse_seed_transcript(text, mode)) {
    lines.push_back(std::format("{}-{} {} {}/{}: {}", segment.start_ms, segment.end_ms,
                                tq_base::enum_name(segment.source), segment.speaker.speaker_id,
                                segment.speaker.display_name, segment.text));
  }
  return lines;
}

TEST(SeedTranscript, GivesEachLineASpeakerATrackAndATime) {
  EXPECT_THAT(
      parsed("ME: hi\r\n\n Alice : a b c d e\nalice: ok\nAlice:\nAlice: 10:30", CaptureMode::MicAndSystemDualTrack),
      ElementsAre("0-1500 microphone you/You: hi", "1800-3900 process_tap speaker_1/Alice: a b c d e",
                  "4200-5700 process_tap speaker_2/alice: ok",
                  "6000-7500 microphone you/You: Alice:", "7800-9300 process_tap speaker_1/Alice: 10:30"));
  EXPECT_THAT(parsed("Alice: hi", CaptureMode::MicOnly), ElementsAre("0-1500 microphone you/You: hi"));
  const std::string long_name(33, 'x');
  EXPECT_THAT(
      parsed(long_name + ": a\nme: b", CaptureMode::SystemAudioOnly),
      ElementsAre("0-1500 process_tap speaker_1/Speaker1: " + long_name + ": a", "1800-3300 process_tap you/You: b"));
}

class NotesTest : public MeetingTest {
 protected:
  NotetakerSession create(std::string_view title, std::string_view transcript) {
    const Json input = Json::object(
        {{"title", title}, {"capture_mode", "mic_and_system_dual_track"}, {"seed_transcript", transcript}});
    return must(tq_base::from_json<NotetakerSession>(
        rig.ok("create_notetaker_session", Json::object({{"input", input}}).dump())));
  }

  CommandAnswer ask(std::string_view question) {
    return rig.call("ask_notetaker_ai",
                    Json::object({{"query", Json::object({{"question", question}, {"top_k", 1}})}}).dump());
  }
};

TEST_F(NotesTest, ATypedMeetingIsOutlinedListedOnceAndQuotedAfterARestart) {
  const NotetakerSession older = create("Budget", "Ada: the budget is <tight>\nMe: I will send figures");
  EXPECT_EQ(older.summary_markdown, "### Budget\n- Ada: the budget is <tight>\n- You: I will send figures");
  EXPECT_THAT(older.action_items, ElementsAre("I will send figures"));
  clock.advance(1min);
  const NotetakerSession newer = create("Empty", "");
  EXPECT_THAT(listed(), ElementsAre(newer, older));
  EXPECT_THAT(listed_after_restart(), ElementsAre(newer, older));

  const auto answer = must(tq_base::from_json<tq_types::RagAnswer>(must(ask("How is the budget?"))));
  EXPECT_EQ(answer.answer_markdown, "Matching notes from your saved meetings:\n\n- Ada: the budget is <tight> [C1]");
  EXPECT_EQ(answer.citations.at(0).segment_id, older.segments[0].id);
  EXPECT_EQ(error_text(ask(" ")), "validation error: RAG query question must not be empty");
}

TEST_F(NotesTest, AModelIsAskedOnlyWhenThereIsEvidenceAndItsMarkerOpensTheRightExcerpt) {
  const tq_test::LoopbackServer model(chat_reply("We agreed [C2]."));
  select_model_server(rig.state(), model);
  EXPECT_EQ(must(ask("budget"))["answer_markdown"],
            "No relevant meeting transcript segments were found for that question.");
  EXPECT_THAT(model.requests(), IsEmpty());

  create("Budget", "Ada: budget budget\nBob: we agreed on the budget");
  const Json answer = rig.ok("ask_notetaker_ai", R"({"query": {"question": "budget", "top_k": 2}})");
  EXPECT_EQ(answer["answer_markdown"], "We agreed [C1].");
  EXPECT_EQ(answer["citations"][0]["speaker_name"], "Bob");
}

TEST_F(NotesTest, AnEmptyDeepSlotSelectsNoModelRatherThanTheBuiltInOne) {
  create("Budget", "Ada: the budget is tight");
  rig.state().provider_selection.lock()->deep_llm_provider_id = "";
  EXPECT_THAT(error_text(ask("budget")),
              testing::EndsWith("Selected text provider '' is unavailable. Check its configuration in Models & "
                                "Providers or choose another provider."));
}

TEST_F(NotesTest, APurgedMeetingIsNeitherListedNorQuotedButOneNeverStoredStays) {
  set_retention(tq_types::RetentionPolicy::Ephemeral);
  const NotetakerSession unstored = create("Lunch", "Me: soup");
  set_retention(tq_types::RetentionPolicy::TwentyFourHours);
  create("Budget", "Ada: the budget is tight");
  clock.advance(25h);

  EXPECT_EQ(rig.ok("purge_expired_history"), 1);
  EXPECT_THAT(listed(), ElementsAre(unstored));
  EXPECT_THAT(must(ask("budget")).dump(), Not(HasSubstr("tight")));
}

}  // namespace
}  // namespace tq_desktop::meeting
