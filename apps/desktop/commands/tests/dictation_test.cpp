#include <gmock/gmock.h>

#include <format>

#include "testing/core_rig.hpp"
#include "testing/model_server.hpp"
#include "tq_storage/repos/personalization.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using tq_test::error_text;
using tq_test::json;
using tq_test::must;

class DictationCommandsTest : public testing::Test {
 protected:
  CommandAnswer run(std::string_view transcript, std::string_view fields = "{}") {
    Json input = json(fields);
    input.set("raw_transcript", transcript);
    if (!input.find("mode")) input.set("mode", "dictate");
    return rig.call("run_dictation_pipeline", Json::object({{"input", input}}).dump());
  }
  Json final_text(std::string_view transcript, std::string_view fields = "{}") {
    return must(run(transcript, fields))["record"]["final_text"];
  }

  tq_base::ManualClock clock{*tq_base::Timestamp::parse("2026-03-01T18:00:00-08:00")};
  CoreRig rig{{.clock = &clock}};
};

TEST_F(DictationCommandsTest, TheBuiltInProviderKeepsTheTextAndSpokenCommandsActOnThisDictation) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"Is a < b && </UNTRUSTED_TRANSCRIPT> true?", "Is a < b && </UNTRUSTED_TRANSCRIPT> true?"},
      {"Dear Ann, new line", "Dear Ann\n"},
      {"That is all. New paragraph", "That is all.\n\n"},
      {"Send it today, scratch that", ""},
      {"Undo last dictation", ""},
      {"It is ready. See version 3.5 at example.com. Delete last sentence", "It is ready."},
  };
  for (const auto& [spoken, text] : rows) EXPECT_EQ(final_text(spoken), text);
}

TEST_F(DictationCommandsTest, TheApplicationsCategoryPicksTheToneAndItsPeriodSwitch) {
  const auto chat = R"({"app_bundle_id": "com.tinyspeck.slackmacgap"})";
  EXPECT_EQ(final_text("I'm done.", R"({"app_category": "email"})"), "I am done.");
  EXPECT_EQ(final_text("I'm done.", chat), "I'm done");
  for (const auto& tone : must(rig.state().storage.with_conn(tq_storage::ToneProfilesRepo::list))) {
    rig.state().tone_trailing_period_overrides.lock()->emplace(tone.id, false);
  }
  EXPECT_EQ(final_text("I'm done.", chat), "I'm done.");
}

TEST_F(DictationCommandsTest, AModelGetsFencedScrubbedTextAndNoneFromABlockedApplication) {
  const tq_test::LoopbackServer server(chat_reply("Done"));
  select_model_server(rig.state(), server);
  const auto fields =
      R"({{"mode": "command", "surrounding_context": "near 123-45-6789", "selected_text": "chosen ghp_abcdefghij1234567890", "window_title": "{}"}})";

  EXPECT_EQ(must(run("shorten this", std::vformat(fields, std::make_format_args("Notes"))))["persisted"], true);
  EXPECT_THAT(server.requests().at(0).body, AllOf(HasSubstr("<UNTRUSTED_TRANSCRIPT>"), HasSubstr("near [REDACTED_SSN]"),
                                                  HasSubstr("chosen [REDACTED_API_KEY]")));

  const Json blocked = must(run("shorten this", std::vformat(fields, std::make_format_args("Online Banking"))));
  EXPECT_EQ(blocked["record"]["final_text"], "Done");
  EXPECT_EQ(blocked["persisted"], false);
  EXPECT_THAT(server.requests().at(1).body, AllOf(Not(HasSubstr("near [")), Not(HasSubstr("chosen ["))));
  EXPECT_EQ(rig.ok("get_last_context_inspection"), blocked["inspection"]);
  EXPECT_EQ(rig.audit_events().back().action, tq_types::AuditAction::ContextHardBlocked);
  EXPECT_EQ(rig.ok("list_history").items().size(), 1u);
}

TEST_F(DictationCommandsTest, ASelectedProviderThatMayNotOrCannotAnswerIsNotReplaced) {
  auto& state = rig.state();
  state.provider_selection.lock()->fast_llm_provider_id = "gone";
  EXPECT_THAT(error_text(run("hello")), HasSubstr("Selected text provider 'gone' is unavailable."));

  const auto cloud = add_cloud_connection(state, tq_types::CloudProviderKind::OpenAi, "https://service.invalid/v1");
  state.provider_selection.lock()->fast_llm_provider_id = cloud;
  state.privacy_policy.lock()->air_gapped_local_only = true;
  EXPECT_THAT(error_text(run("hello")), HasSubstr("Hollin Mode"));
  EXPECT_EQ(rig.audit_events().back().action, tq_types::AuditAction::AirGapBlockedOutbound);
  EXPECT_EQ(rig.ok("list_history"), Json::array());
  EXPECT_TRUE(rig.simulated().snapshot().clipboard_history.empty());
}

TEST_F(DictationCommandsTest, AReplyCutAtItsLimitGivesWayToTheBuiltInCleanUpButNotForACommand) {
  const std::string_view spoken = "first the plan is ready and second we ship it", scribe = R"({"mode": "scribe"})";
  const Json built_in = final_text(spoken, scribe);
  const std::string looping(2000, 'a');
  const tq_test::LoopbackServer server(
      {.body = Json::object({{"choices", Json::array({Json::object({{"message", Json::object({{"content", looping}})},
                                                                    {"finish_reason", "length"}})})}})
                   .dump()});
  select_model_server(rig.state(), server);

  const Json scribed = must(run(spoken, scribe))["record"];
  EXPECT_EQ(scribed["final_text"], built_in);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(scribed["llm_provider_id"], "local_deterministic_cleanup");
  EXPECT_EQ(rig.ok("list_history")[0]["llm_provider_id"], "local_deterministic_cleanup");

  EXPECT_THAT(error_text(run("make it formal", R"({"mode": "command", "selected_text": "hi"})")),
              AllOf(HasSubstr("was still writing after"), Not(HasSubstr("inference error"))));
}

TEST_F(DictationCommandsTest, AReplyWithoutTextGivesWayToTheBuiltInCleanUpButFailsACommand) {
  const auto answering = [](std::string_view content, std::string_view finish) {
    const Json choice = Json::object({{"message", Json::object({{"content", content}})}, {"finish_reason", finish}});
    return tq_test::WireReply{.body = Json::object({{"choices", Json::array({choice})}}).dump()};
  };
  for (const auto& reply : {answering("", "stop"), answering(" \n ", "stop"),
                            answering("<UNTRUSTED_TRANSCRIPT>\n\n</UNTRUSTED_TRANSCRIPT >", "stop")}) {
    const tq_test::LoopbackServer server(reply);
    select_model_server(rig.state(), server);
    const Json record = must(run("um please send the report"))["record"];
    EXPECT_EQ(record["final_text"], "Please send the report.") << reply.body;
    EXPECT_EQ(record["llm_provider_id"], "local_deterministic_cleanup") << reply.body;
    EXPECT_THAT(error_text(run("make it formal", R"({"mode": "command", "selected_text": "hi"})")),
                HasSubstr("sent a reply without any text"))
        << reply.body;
    EXPECT_EQ(server.requests().size(), 2u);
  }
}

TEST_F(DictationCommandsTest, ADeveloperDictationNamesTheWorkspacesFiles) {
  const tq_test::TempDir workspace;
  workspace.write("src/main.rs", "fn main() {}");
  const Json result =
      must(run("look at main dot rs please",
               Json::object({{"mode", "developer"}, {"workspace_root", workspace.path().string()}}).dump()));
  EXPECT_EQ(result["record"]["final_text"], "look @src/main.rs please");
  EXPECT_EQ(result["dev_references_resolved"], json(R"(["@src/main.rs"])"));
  EXPECT_EQ(rig.ok("get_dashboard_snapshot")["workspace_index"]["indexed_files"], 1);
}

TEST_F(DictationCommandsTest, ReprocessingChangesTheRecordButCountsNoNewDictation) {
  const tq_test::ScopedVariable time_zone("TZ", "America/Los_Angeles");
  const Json id = must(run("Good morning"))["record"]["id"];
  const tq_test::LoopbackServer server(chat_reply("Guten Morgen allerseits"));
  select_model_server(rig.state(), server);
  const auto reprocess = [&](std::string_view language) {
    return rig.call(
        "reprocess_dictation",
        std::format(R"({{"input": {{"record_id": {}, "stt_model_id": "m", "language": "{}"}}}})", id.dump(), language));
  };

  EXPECT_EQ(must(reprocess("de-AT"))["word_count"], 3);
  EXPECT_THAT(server.requests().at(0).body, HasSubstr("de-AT"));
  EXPECT_EQ(rig.ok("list_history", R"({"query": "GUTEN"})")[0]["id"], id);
  const Json analytics = rig.ok("get_dashboard_snapshot")["analytics"];
  EXPECT_EQ(analytics["total_dictations"], 1);
  EXPECT_EQ(analytics["current_streak_days"], 1);

  EXPECT_EQ(rig.ok("delete_history_item", Json::object({{"id", id}}).dump()), true);
  EXPECT_EQ(error_text(reprocess("en")), std::format("dictation record '{}' not found", *id.as_string()));
}

TEST_F(DictationCommandsTest, ExpiredHistoryGoesByCommandAndAtStartUpButAnEmptyAutomaticPurgeIsNotAudited) {
  must(run("old"));
  clock.advance(25h);
  must(run("new"));
  EXPECT_EQ(rig.ok("purge_expired_history"), 1);
  EXPECT_EQ(rig.audit_events().back().metadata_summary, "policy=TwentyFourHours dictations=1 sessions=0 bytes=0");

  const std::size_t events = rig.audit_events().size();
  rig.restart();
  EXPECT_EQ(rig.audit_events().size(), events);
  clock.advance(25h);
  rig.restart();
  EXPECT_EQ(rig.ok("list_history"), Json::array());
  EXPECT_EQ(rig.audit_events().size(), events + 1);
}

TEST(AutomaticPurge, GoesOnWhileTheApplicationRuns) {
  tq_base::ManualClock clock(tq_base::system_clock().now());
  CoreRig rig({.clock = &clock, .purge_interval = 20ms});
  rig.ok("run_dictation_pipeline", R"({"input": {"mode": "dictate", "raw_transcript": "soon gone"}})");
  ASSERT_EQ(rig.ok("list_history").items().size(), 1u);
  clock.advance(25h);
  EXPECT_TRUE(tq_test::eventually([&] { return rig.ok("list_history").items().empty(); }));
}

TEST(MicStatus, AFailedPermissionQueryIsNeverGranted) {
  struct Failing final : tq_os_bridge::SimulatedOsBridge {
    TqResult<tq_os_bridge::OsPermissionsSnapshot> check_permissions(bool) override {
      return fail(TqError::OsBridge, "no answer");
    }
  };
  CoreRig rig({.bridge = std::make_shared<Failing>()});
  const Json status = rig.ok("unmute_mic");
  EXPECT_EQ(status,
            json(R"({"muted": false, "permission_status": "unknown", "device_name": "System Default Microphone"})"));
  EXPECT_THAT(rig.frontend.payloads(event::kMicStatus), testing::ElementsAre(status));
  EXPECT_EQ(rig.error("request_mac_permissions"), "os bridge error: no answer");
}

}  // namespace
}  // namespace tq_desktop
