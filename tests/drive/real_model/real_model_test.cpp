// Quelvo against a real model server, through the commands that the Hub sends. A model's words are not asserted, only
// what must hold whatever it says.

#include <gmock/gmock.h>

#include <regex>

#include "model_server.hpp"
#include "tq_base/ascii.hpp"
#include "tq_test/check.hpp"
#include "tq_test/core_driver.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_real_model {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::Field;
using testing::HasSubstr;
using testing::Not;
using tq_base::Json;
using tq_test::CoreDriver;

constexpr std::string_view kLmStudioDown = "LM Studio at http://localhost:1234 is not answering. Is it running?";
constexpr std::string_view kProviderId = "lm_studio::smollm2";

const std::string kScribeTranscript =
    "okay so for the launch plan um we need three things first the landing page has to be finished by thursday and "
    "Maria owns that second the pricing table needs a review from finance because the enterprise tier is still "
    "missing its annual discount third we have to write the announcement email and schedule it for monday morning "
    "at nine also remember that the support team wants a short FAQ about migrating old accounts and the legal team "
    "asked for the new terms to be linked from the footer before anything goes live and finally Tom & Jerry from "
    "marketing will prepare two social posts one for launch day and one a week later with the first customer quote";

bool in_ci() { return tq_base::ascii::equals_ignoring_case(std::getenv("CI") ? std::getenv("CI") : "", "true"); }

/// Our fence tags and escapes, which must never reach the user.
void expect_no_markup(std::string_view text) {
  const std::string folded = tq_base::ascii::lowercased(text);
  EXPECT_THAT(folded, Not(HasSubstr("untrusted_"))) << text;
  EXPECT_THAT(folded, Not(HasSubstr("&amp;"))) << text;
  EXPECT_THAT(folded, Not(HasSubstr("&lt;"))) << text;
  EXPECT_THAT(folded, Not(HasSubstr("&gt;"))) << text;
}

/// An error that the user reads: what happened, in plain words.
void expect_plain_error(std::string_view text) {
  EXPECT_THAT(std::string(text), Not(HasSubstr("status=None"))) << text;
  EXPECT_THAT(std::string(text), Not(HasSubstr("inference error"))) << text;
}

class RealModel : public testing::Test {
 protected:
  void SetUp() override {
    const ModelFile model = fetch_chat_model();
    if (!model.path) return skip_or_fail(model.missing);
    if (const auto entered = enter_private_network(); !entered) return skip_or_fail(entered.error());
    server_.emplace(*model.path);
    core_.emplace(data_ / "data");
  }

  void skip_or_fail(const std::string& why) {
    if (in_ci()) FAIL() << "a real model server is needed in CI, but " << why;
    GTEST_SKIP() << "no real model server: " << why;
  }

  /// A generous time for one command: a model on a slow machine may take the request's whole 60 s.
  Json ask(std::string_view command, const Json& arguments) {
    return core_->answer(command, arguments, tq_base::WaitLimit::within(4min));
  }

  void choose_model_for_both_slots() {
    for (const char* slot : {"fast_llm", "deep_llm"}) {
      const Json chosen = core_->ok("set_active_provider", Json::object({{"input", Json::object({
                                                                                       {"slot", slot},
                                                                                       {"provider_kind", "lm_studio"},
                                                                                       {"target_id", "smollm2"},
                                                                                   })}}));
      EXPECT_EQ(chosen[std::string(slot) + "_provider_id"].as_string(), kProviderId);
    }
  }

  Json dictate(std::string_view mode, std::string_view transcript, const Json& extra = Json::object()) {
    Json input = Json::object({{"mode", mode}, {"raw_transcript", transcript}});
    for (const tq_base::JsonMember& member : extra.members()) input.set(member.key, member.value);
    return ask("run_dictation_pipeline", Json::object({{"input", input}}));
  }

  /// The chat requests that reached the server, each bounded as a reply of its kind may need.
  std::vector<Json> chat_requests() const {
    std::vector<Json> chats;
    for (const tq_test::WireRequest& request : server_->requests()) {
      if (request.target == "/v1/chat/completions") chats.push_back(tq_test::json(request.body));
    }
    return chats;
  }

  const tq_test::TempDir data_;
  std::optional<LmStudioStandIn> server_;
  std::optional<CoreDriver> core_;
};

TEST_F(RealModel, DictatesShortAndLongTextsAndReprocessesThemWithoutOurMarkup) {
  const Json probes = core_->ok("probe_local_servers", Json::object());
  const Json* lm_studio = nullptr;
  for (const Json& probe : probes.items()) {
    if (probe["display_name"].as_string() == "LM Studio") lm_studio = &probe;
  }
  ASSERT_NE(lm_studio, nullptr) << probes.dump();
  EXPECT_EQ((*lm_studio)["reachable"].as_bool(), true) << probes.dump();
  EXPECT_EQ((*lm_studio)["models"].dump(), R"(["smollm2"])");
  EXPECT_EQ(server_->requests().size(), 1u) << "one probe request for each server";
  choose_model_for_both_slots();

  std::vector<std::string> record_ids;
  for (const auto& [mode, transcript] :
       {std::pair<std::string_view, std::string_view>{"dictate", "um so I think we should meet on wednesday at noon"},
        {"scribe", kScribeTranscript}}) {
    const Json dictated = dictate(mode, transcript);
    ASSERT_TRUE(dictated.find("ok")) << mode << ": " << dictated.dump();
    const Json& record = dictated["ok"]["record"];
    expect_no_markup(*record["final_text"].as_string());
    // A reply that ran on to its limit gives way to the built-in clean-up, and the record says which answered.
    EXPECT_THAT(*record["llm_provider_id"].as_string(), testing::AnyOf(kProviderId, "local_deterministic_cleanup"));
    record_ids.emplace_back(*record["id"].as_string());
  }

  const Json reprocessed = ask("reprocess_dictation", Json::object({{"input", Json::object({
                                                                                  {"record_id", record_ids.front()},
                                                                              })}}));
  ASSERT_TRUE(reprocessed.find("ok")) << reprocessed.dump();
  expect_no_markup(*reprocessed["ok"]["final_text"].as_string());

  const Json history = core_->ok("list_history", Json::object({{"query", nullptr}, {"limit", 10}}));
  for (const Json& record : history.items()) expect_no_markup(*record["final_text"].as_string());

  const auto chats = chat_requests();
  ASSERT_EQ(chats.size(), 3u);
  for (const Json& chat : chats) {
    const auto limit = chat["max_tokens"].as_u64();
    ASSERT_TRUE(limit) << chat.dump();
    EXPECT_GE(*limit, 128u);
    EXPECT_LE(*limit, 2048u);
  }
  EXPECT_LT(*chats[0]["max_tokens"].as_u64(), *chats[1]["max_tokens"].as_u64()) << "sized from the input";
}

TEST_F(RealModel, RewritesASelectionInCommandMode) {
  choose_model_for_both_slots();
  const Json rewritten = dictate("command", "make this more formal",
                                 Json::object({{"selected_text", "hey can u send me the file & the notes"}}));
  if (const Json* error = rewritten.find("error")) {
    // A model that runs on is refused: the built-in clean-up can't do what a command asks.
    expect_plain_error(*error->as_string());
  } else {
    expect_no_markup(*rewritten["ok"]["record"]["final_text"].as_string());
  }
  const auto chats = chat_requests();
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_TRUE(chats[0]["max_tokens"].as_u64());
}

TEST_F(RealModel, AnswersAQuestionAboutAMeetingWithOnlyItsOwnSegments) {
  choose_model_for_both_slots();
  const Json meeting =
      core_->ok("create_notetaker_session",
                Json::object({{"input", Json::object({{"title", "Migration sync"},
                                                      {"capture_mode", "mic_and_system_dual_track"},
                                                      {"seed_transcript",
                                                       "Ana: The database migration starts on Monday at nine.\n"
                                                       "Bo: R&D signs off on the schema by Friday.\n"
                                                       "Ana: Rollback stays possible for one week."}})}}));
  std::vector<std::string> segments;
  for (const Json& segment : meeting["segments"].items()) segments.emplace_back(*segment["id"].as_string());

  const Json answered = ask("ask_notetaker_ai", Json::object({{"query", Json::object({
                                                                            {"top_k", 3},
                                                                            {"question",
                                                                             "When does the database "
                                                                             "migration start?"},
                                                                        })}}));
  ASSERT_TRUE(answered.find("ok")) << answered.dump();
  expect_no_markup(*answered["ok"]["answer_markdown"].as_string());
  for (const Json& citation : answered["ok"]["citations"].items()) {
    EXPECT_THAT(segments, Contains(*citation["segment_id"].as_string()));
  }
  for (const Json& chat : chat_requests()) EXPECT_LE(*chat["max_tokens"].as_u64(), 2048u);
}

TEST_F(RealModel, TestsAConnectionThroughTheCloudPathWithItsOwnLimit) {
  // The reply's length is not what this tests, and a story of 2048 tokens outruns the connection test's 60 s on busy
  // cores.
  server_->cap_replies(64);
  core_->ok("save_byok_key", Json::object({{"input", Json::object({{"kind", "custom_https"},
                                                                   {"account", "bench"},
                                                                   {"api_key", "local-test-key"},
                                                                   {"endpoint", "http://localhost:1234/v1"},
                                                                   {"model_name", "smollm2"}})}}));
  const Json tested = ask("test_cloud_provider", Json::object({{"provider_id", "byok_bench"}}));
  ASSERT_TRUE(tested.find("ok")) << tested.dump();
  EXPECT_THAT(*tested["ok"].as_string(), testing::StartsWith("Test succeeded"));
  const auto chats = chat_requests();
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0]["max_tokens"].as_u64(), 2048u);
}

TEST_F(RealModel, SaysPlainlyThatTheServerStopped) {
  choose_model_for_both_slots();
  server_->stop();

  const Json dictated = dictate("dictate", "see you tomorrow");
  ASSERT_TRUE(dictated.find("error")) << dictated.dump();
  EXPECT_EQ(*dictated["error"].as_string(), kLmStudioDown);

  const Json probes = core_->ok("probe_local_servers", Json::object());
  for (const Json& probe : probes.items()) {
    if (probe["display_name"].as_string() != "LM Studio") continue;
    EXPECT_EQ(probe["reachable"].as_bool(), false);
    EXPECT_EQ(probe["error"].as_string(), kLmStudioDown);
  }

  const Json asked =
      ask("ask_notetaker_ai", Json::object({{"query", Json::object({{"question", "anything?"}, {"top_k", 3}})}}));
  if (const Json* error = asked.find("error")) expect_plain_error(*error->as_string());
}

}  // namespace
}  // namespace tq_real_model
