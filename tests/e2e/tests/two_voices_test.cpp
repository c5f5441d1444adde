#include <gmock/gmock.h>

#include <csignal>

#include "tq_e2e/user_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_e2e {
namespace {

using namespace tq_desktop_rig;
using testing::HasSubstr;

tq_test::WireReply answer_as_a_model(const tq_test::WireRequest& request) {
  const Json message =
      Json::object({{"content", request.body.contains("Ask AI") ? "By Friday [C1]."
                                                                : R"({"summary_markdown": "A report is due."})"}});
  return {.body = Json::object({{"choices", Json::array({Json::object({{"message", message}})})}}).dump()};
}

TEST(TwoVoices, AreStoredOnTheirOwnTracksSummarisedAndCitedAfterARestart) {
  const UserDesktop desktop;
  const tq_test::LoopbackServer model(answer_as_a_model);
  const Sound theirs = speech("good morning everyone and welcome to the meeting"), mine = speech(clear_sentence);
  std::optional<DrivenApp> app(std::in_place);
  select_service(*app, "deep_llm", model, "model");

  app->ok("start_notetaker_recording", R"({"input": {"title": "Plan", "capture_mode": "mic_and_system_dual_track"}})");
  ASSERT_TRUE(tq_test::eventually([&] { return desktop.sound.recordings() == 2; }));
  desktop.sound.play(theirs);
  desktop.sound.speak(mine);
  const Json meeting = app->ok("stop_notetaker_recording");

  const auto segments = meeting["segments"].items();
  ASSERT_EQ(segments.size(), 2u) << meeting.dump();
  EXPECT_EQ(segments[0]["source"], "process_tap");
  EXPECT_THAT(segments[0]["text"].dump(), HasSubstr("morning"));
  EXPECT_EQ(segments[1]["source"], "microphone");
  EXPECT_THAT(segments[1]["text"].dump(), HasSubstr("report"));
  EXPECT_EQ(meeting["summary_markdown"], "A report is due.");
  EXPECT_THAT(model.requests().at(0).body, testing::ContainsRegex("System Audio: [^<]*morning[^<]*You: [^<]*report"));

  const auto expect_my_words_cited = [&] {
    const Json answer = app->ok("ask_notetaker_ai", R"({"query": {"question": "Send which report?", "top_k": 5}})");
    EXPECT_EQ(answer["answer_markdown"], "By Friday [C1].");
    EXPECT_EQ(answer["citations"][0]["segment_id"], segments[1]["id"]);
  };
  expect_my_words_cited();
  EXPECT_EQ(app->program().end_by(SIGTERM), "exit status: 0");
  app.emplace();
  EXPECT_EQ(app->ok("list_notetaker_sessions"), Json::array({meeting}));
  expect_my_words_cited();
}

}  // namespace
}  // namespace tq_e2e
