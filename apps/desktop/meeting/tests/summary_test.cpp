#include "meeting/summary.hpp"

#include "meeting_rig.hpp"

namespace tq_desktop::meeting {
namespace {

using tq_types::ProviderConfig;

/// A segment of each length, half an hour apart. Each costs 15 characters more.
NotetakerSession meeting_of(std::initializer_list<std::size_t> lengths) {
  NotetakerSession session{.title = "Planning"};
  for (const std::size_t length : lengths) {
    const std::uint64_t start_ms = session.segments.size() * 1'800'000;
    session.segments.push_back({.speaker{.display_name = "You"},
                                .start_ms = start_ms,
                                .end_ms = start_ms + 123'000,
                                .text = std::string(length, 'a')});
  }
  return session;
}

tq_test::WireReply summary_reply(std::string_view text, std::string_view item) {
  return chat_reply(Json::object({{"summary_markdown", text}, {"action_items", Json::array({item})}}).dump());
}

class SummaryTest : public MeetingTest {
 protected:
  SummaryTest() { select_model_server(rig.state(), model); }

  SummaryOutcome summarize(const NotetakerSession& session, std::vector<tq_test::WireReply> in_turn,
                           std::chrono::milliseconds budget = 1h) {
    replies.replace({in_turn.begin(), in_turn.end()});
    return summarize_meeting(session, resolve_summary_plan(rig.state()), budget, {});
  }

  void select(const ProviderConfig& entry) {
    rig.state().providers.replace({entry});
    rig.state().provider_selection.lock()->deep_llm_provider_id = entry.id;
  }

  tq_base::Guarded<std::deque<tq_test::WireReply>> replies;
  const tq_test::LoopbackServer model{[this](const auto&) {
    const auto left = replies.lock();
    tq_test::WireReply reply = left->at(0);
    left->pop_front();
    return reply;
  }};
};

TEST_F(SummaryTest, ALongMeetingIsSummarisedInPartsWhichAreThenMerged) {
  EXPECT_EQ(summarize(meeting_of({3485, 3485}), {chat_reply("Short.")}).summary.summary_markdown, "Short.");

  const SummaryOutcome merged =
      summarize(meeting_of({3485, 3486}),
                {summary_reply("One", "Ship"), summary_reply("Two", "Test"), summary_reply("All", "Go")});
  EXPECT_EQ(merged.summary, (tq_notetaker::MeetingSummary{"All", {"Go"}}));
  EXPECT_EQ(merged.model_id, "test_server");
  const auto asked = model.requests();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_THAT(asked[2].body, HasSubstr("Planning (part 2 of 2)"));
  EXPECT_THAT(asked[3].body,
              HasSubstr(R"(Part 1 (00:00 - 02:03):\nOne\nAction items:\n- Ship\n\nPart 2 (30:00 - 32:03))"));
}

TEST_F(SummaryTest, WhatThePartsGaveIsKeptWhenALaterCallFails) {
  const NotetakerSession session = meeting_of({10'000, 10, 10, 10'000});
  const auto first = summary_reply("One", "Ship");
  const auto second = summary_reply("Two", "SHIP");
  const std::string parts = "**00:00 – 02:03**\n\nOne\n\n**30:00 – 1:02:03**\n\nTwo";

  EXPECT_EQ(summarize(session, {first, second, summary_reply("Three", "Test"), {.status = 500}}).summary,
            (tq_notetaker::MeetingSummary{parts + "\n\n**1:30:00 – 1:32:03**\n\nThree", {"Ship", "Test"}}));
  EXPECT_EQ(summarize(session, {first, second, {.status = 500}}).summary.summary_markdown,
            "> **Partial AI summary.** It covers the meeting up to 1:02:03. Test Server could not summarize this "
            "meeting. The full transcript is saved below.\n\n" +
                parts);
}

TEST_F(SummaryTest, WithoutASummaryTheStartOfTheTranscriptIsQuoted) {
  const NotetakerSession session = meeting_of({221, 1, 1, 1, 1, 1, 1, 220, 1});
  const SummaryOutcome late = summarize(session, {{.silent = true}}, 50ms);
  EXPECT_THAT(late.summary.summary_markdown,
              AllOf(StartsWith("> **Not an AI summary.** Test Server did not finish summarizing in time."),
                    HasSubstr("[00:00] You: " + std::string(220, 'a') + "…\n"),
                    testing::EndsWith("[3:30:00] You: " + std::string(220, 'a'))));
  EXPECT_EQ(late.model_id, std::nullopt);
  EXPECT_THAT(summarize(session, {chat_reply("<think>hm</think>")}).summary.summary_markdown,
              HasSubstr("Test Server did not return a usable summary."));
}

TEST_F(SummaryTest, HollinModeKeepsTheTranscriptFromEveryModelElsewhereEvenOneAlreadyChosen) {
  const std::string cloud_id =
      add_cloud_connection(rig.state(), tq_types::CloudProviderKind::OpenAi, model.url("/v1").text());
  const std::pair<ProviderConfig, std::string> rows[] = {
      {must(rig.state().find_provider(cloud_id)), "Hollin Mode is on, so the transcript was not sent to OpenAi"},
      {{"lan", "Office",
        ProviderConfig::LocalServer{tq_types::LocalServerKind::Ollama, must(tq_base::Url::parse("http://192.0.2.1")),
                                    "m"}},
       "Hollin Mode is on and Office is not running on this"},
      {{"tool", "Tool", ProviderConfig::CliRunner{.binary_path = "claude", .timeout_secs = 5}},
       "Hollin Mode is on, so the transcript was not passed to the Tool command-line tool."},
  };
  for (const auto& [entry, refusal] : rows) {
    select(entry);
    set_hollin_mode(false);
    const SummaryPlan chosen = resolve_summary_plan(rig.state());
    set_hollin_mode(true);
    EXPECT_THAT(error_text(resolve_summary_plan(rig.state())), StartsWith(refusal));

    const SummaryOutcome outcome = summarize_meeting(meeting_of({5}), chosen, 1h, {});
    EXPECT_THAT(outcome.summary.summary_markdown, HasSubstr("Hollin Mode blocked " + entry.display_name));
    EXPECT_TRUE(outcome.hollin_blocked);
  }
  EXPECT_THAT(model.requests(), IsEmpty());
}

}  // namespace
}  // namespace tq_desktop::meeting
