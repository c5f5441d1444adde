#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <csignal>

#include "peer.hpp"
#include "tq_base/clock.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/strings.hpp"
#include "tq_security/db_key.hpp"
#include "tq_security/sealed_vault.hpp"
#include "tq_storage/encrypted_db.hpp"
#include "tq_storage/repos/notetaker.hpp"

namespace tarnwick_mcp {
namespace {

using testing::HasSubstr;
using tq_base::Uuid;

/// Every segment of the long history holds each of these words, so that a question of all of them is slow to rank.
std::string every_word() {
  std::string words;
  for (int word = 0; word < 64; ++word) words += std::format("word{} ", word);
  return words;
}

/// The application's core has a database with a long meeting history and still has it open; an assistant starts the
/// server as `get_local_mcp_config` says. The tests only read, so they share one.
struct LongHistory : testing::Test {
  static constexpr std::size_t kSegments = 60'000;

  struct Installation {
    Installation() {
      // To a question without words the others are as near as the glaze; told later, they come first among equals.
      for (const std::string_view said : {"The new glaze 🔥 came out well", "We fired the kiln twice",
                                          "The clay dried overnight", "We priced the mugs"}) {
        command(
            "create_notetaker_session",
            std::format(R"({{"input":{{"title":"Pottery","capture_mode":"mic_only","seed_transcript":"{}"}}}})", said));
      }
      configuration = must(command("get_local_mcp_config").as_string());
      add_long_history();
    }

    Json command(std::string_view name, std::string_view arguments = "{}") {
      const Json answer = core.ask(std::format(R"({{"id":1,"cmd":"{}","args":{}}})", name, arguments));
      if (!answer.find("ok")) tq_test::abandon(answer.dump());
      return answer["ok"];
    }

    void add_long_history() {
      const auto vault = must(tq_security::LocalSealedVault::open(data / tq_security::kVaultFileName));
      const auto key = must(tq_security::generate_or_load_db_key(*vault));
      const auto pool = must(tq_storage::EncryptedDb::open(data / "quelvo.db", key)).pool;
      tq_types::NotetakerSession session{
          .id = Uuid::random(), .title = "Stand-ups", .started_at = tq_base::system_clock().now()};
      for (std::size_t segment = 0; segment < kSegments; ++segment) {
        session.segments.push_back({.id = Uuid::random(), .speaker = {.display_name = "Ana"}, .text = every_word()});
      }
      must(tq_storage::NotetakerRepo::upsert_session(*must(pool.get()), session));
    }

    const tq_test::TempDir data = [] {
      // In the temporary folder the vault would have no seal, and so not be found as a user's is.
      const tq_test::ScopedVariable parent("TMPDIR", tq_base::executable_path().parent_path());
      return tq_test::TempDir();
    }();
    Peer core{{tq_test::built_program("tq-drive"), {"--data-dir", data.path()}}};
    std::string configuration;
  };

  static void SetUpTestSuite() { installation = std::make_unique<Installation>(); }
  static void TearDownTestSuite() { installation.reset(); }

  /// What the official client saw in a scenario of `sdk_assistant.mjs`.
  Json play(std::string_view scenario, const Json& plan) {
    const auto script = tq_test::checkout_path() / "apps/mcp-server-bin/tests/sdk_assistant.mjs";
    const auto ran =
        must(tq_base::run_process({"node", {script, configuration, std::string(scenario)}}, {.input = plan.dump()}));
    if (!ran.status.success()) tq_test::abandon(ran.errors);
    return json(ran.output);
  }

  /// What an official client of the newer revision saw in a scenario of `python_assistant.py` or
  /// `sdk2_assistant.mjs`.
  Json play_modern(std::string_view client, std::string_view scenario, const Json& plan) {
    const auto tests = tq_test::checkout_path() / "apps/mcp-server-bin/tests";
    const std::vector<std::string> arguments{configuration, client == "python" ? "default" : "auto",
                                             std::string(scenario)};
    tq_base::Command command{"node", {tests / "sdk2_assistant.mjs"}};
    if (client == "python") {
      command = {tq_base::executable_path().parent_path().parent_path() / "python/bin/python3",
                 {tests / "python_assistant.py"}};
    }
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    const auto ran = must(tq_base::run_process(command, {.input = plan.dump()}));
    if (!ran.status.success()) tq_test::abandon(std::format("{}: {}", client, ran.errors));
    return json(ran.output);
  }

  static Json search(std::string query, std::string_view more = "") {
    return json(
        std::format(R"({{"method":"tools/call","params":{{"name":"search_notes","arguments":{{"query":{}{}}}}}}})",
                    Json(std::move(query)).dump(), more));
  }

  tq_base::Command configured_server() const {
    const Json server = json(configuration)["mcpServers"]["quelvo"];
    return {std::string(must(server["command"].as_string())),
            must(tq_base::from_json<std::vector<std::string>>(server["args"]))};
  }

  std::string slow_search_request() const {
    return request("tools/call", std::format(R"({{"name":"search_notes","arguments":{}}})", slow_search.dump()));
  }

  static std::string text_of(const Json& result) { return std::string(must(result["content"][0]["text"].as_string())); }

  static inline std::unique_ptr<Installation> installation;
  const std::string& configuration = installation->configuration;
  const Json slow_search = json(std::format(R"({{"query":"{}","top_k":50}})", every_word()));
};

TEST_F(LongHistory, BoundsWhatAQuestionMayHoldAndSaysTheLimit) {
  std::string largest, pasted;
  while (largest.size() < 4096) largest += "ab ";
  largest.resize(4096);
  while (pasted.size() < 1'000'000) pasted += "a ";
  const Json results = play("calls", Json::array({search(largest), search(largest + "c"), search(pasted)}));
  EXPECT_EQ(results[0]["isError"], false);
  EXPECT_EQ(text_of(results[1]), "query must be at most 4096 characters long, but has 4097");
  EXPECT_EQ(text_of(results[2]), "query must be at most 4096 characters long, but has 1000000");
}

TEST_F(LongHistory, AQuestionOfAWordThatTheIndexDropsFindsTheSegmentsThatHoldIt) {
  const Json found = json(text_of(play("calls", Json::array({search("🔥", R"(,"top_k":1)")}))[0]));
  EXPECT_EQ(found["citations"][0]["excerpt"], Json("The new glaze 🔥 came out well"));
}

TEST_F(LongHistory, ArgumentErrorsNameTheArgumentWhatCameAndWhatIsExpected) {
  const auto tool = [](std::string_view name, std::string_view arguments) {
    return json(std::format(R"({{"method":"tools/call","params":{{"name":"{}","arguments":{}}}}})", name, arguments));
  };
  const Json results =
      play("calls", Json::array({tool("search_notes", R"({"query":"glaze","session_id":5})"),
                                 tool("list_snippets", R"({"enabled_only":"yes"})"),
                                 tool("ask_notes", R"({"question":"glaze","top_k":18446744073709551616})"),
                                 tool("list_dictionary", R"({"limit":-1})"),
                                 tool("search_notes", R"({"top_k":18446744073709551615})"),
                                 json(R"({"method":"tools/list","params":{"cursor":"next"}})"),
                                 json(R"({"method":"resources/list","params":{"cursor":"next"}})")}));
  EXPECT_EQ(text_of(results[0]),
            "failed to deserialize parameters: session_id: invalid type: integer `5`, expected a string");
  EXPECT_EQ(text_of(results[1]),
            R"(failed to deserialize parameters: enabled_only: invalid type: string "yes", expected a boolean)");
  EXPECT_EQ(text_of(results[2]),
            "failed to deserialize parameters: top_k: invalid value: floating point `1.8446744073709552e+19`, expected "
            "an integer from 0 to 18446744073709551615");
  EXPECT_EQ(text_of(results[3]),
            "failed to deserialize parameters: limit: invalid value: integer `-1`, expected an integer from 0 to "
            "18446744073709551615");
  EXPECT_EQ(text_of(results[4]), "failed to deserialize parameters: missing field `query`");
  for (const Json& listing : {results[5], results[6]}) EXPECT_EQ(listing["error"]["code"], -32602) << listing.dump();
}

TEST_F(LongHistory, ACancelledSearchStopsAndFreesItsWorker) {
  EXPECT_EQ(play("cancel", slow_search), json(R"(["listing", "reference"])"));
}

TEST_F(LongHistory, ACancelOfTheNewerRevisionStopsTheSearchToo) {
  for (const std::string_view client : {"python", "node"}) {
    EXPECT_EQ(play_modern(client, "cancel", slow_search), json(R"(["listing", "reference"])")) << client;
  }
}

TEST_F(LongHistory, ClosingTheInputDuringASearchEndsTheServerWithoutFinishingIt) {
  Peer server(configured_server());
  server.ask(initialize_request());
  server.tell(slow_search_request());
  server.process().close_input();
  EXPECT_THAT(server.next_answer().dump(), HasSubstr("the search was stopped"));
  EXPECT_TRUE(server.output_ends());
  EXPECT_EQ(must(server.process().wait()).code, 0);
}

TEST_F(LongHistory, TheServerEndsWithTheProcessThatStartedIt) {
  const tq_base::Command server = configured_server();
  std::vector<std::string> arguments{"-c", R"(exec 3<&0; "$0" "$@" <&3 3<&- & wait)", server.program};
  arguments.insert(arguments.end(), server.arguments.begin(), server.arguments.end());
  // The input stays open: only the end of its parent tells the server that nobody is left.
  Peer shell({"sh", std::move(arguments)});
  shell.ask(initialize_request());
  shell.tell(slow_search_request());
  shell.process().send_signal(SIGKILL);
  EXPECT_TRUE(shell.output_ends());
}

// A file that the start reads is made a pipe, so that the start waits on it while its parent ends: the vault's seal,
// or the vault itself where it lies in a temporary folder and has no seal of its own.
TEST_F(LongHistory, TheServerEndsWithAParentThatEndedDuringItsStart) {
  const auto vault = installation->data / tq_security::kVaultFileName;
  const auto piped = tq_security::default_external_seal_path(vault).value_or(vault);
  const std::string content = must(tq_base::read_file(piped));
  std::filesystem::remove(piped);
  ASSERT_EQ(::mkfifo(piped.c_str(), 0600), 0);
  const tq_base::Command server = configured_server();
  std::vector<std::string> arguments{"-c", R"(exec 3<&0; "$0" "$@" <&3 3<&- & wait)", server.program};
  arguments.insert(arguments.end(), server.arguments.begin(), server.arguments.end());
  Peer shell({"sh", std::move(arguments)});
  std::optional<tq_base::FileDescriptor> writer;
  // Opening a pipe to write succeeds only once a reader has it open.
  EXPECT_TRUE(tq_test::eventually([&] {
    if (auto opened = tq_base::FileDescriptor::open(piped, O_WRONLY | O_NONBLOCK)) writer = std::move(*opened);
    return writer.has_value();
  }));
  shell.process().send_signal(SIGKILL);
  must(shell.process().wait());
  EXPECT_TRUE(writer && writer->write_all(content));
  writer.reset();
  std::filesystem::remove(piped);
  must(tq_base::write_file(piped, content));
  std::filesystem::permissions(piped, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(shell.output_ends());
}

}  // namespace
}  // namespace tarnwick_mcp
