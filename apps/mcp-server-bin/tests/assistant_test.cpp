#include <gmock/gmock.h>

#include "peer.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/strings.hpp"
#include "tq_mcp/registry.hpp"

namespace tarnwick_mcp {
namespace {

using testing::HasSubstr;

constexpr std::string_view kSecret = "sk-proj-abcdefghijklmnopqrstuvwxyz012345";

/// The application's core has filled a database, and still has it open.
struct Assistant : testing::Test {
  Assistant() {
    command("create_notetaker_session", R"({"input":{"title":"Planning SECRET","capture_mode":"mic_only",)"
                                        R"("seed_transcript":"We agreed on the budget with SECRET"}})");
    command("run_dictation_pipeline", R"({"input":{"mode":"dictate","raw_transcript":"the token is SECRET"}})");
    command("upsert_snippet", R"({"snippet":{"id":"11111111-1111-4111-8111-111111111111","trigger_phrase":"deploy",)"
                              R"("expansion_template":"use SECRET","enabled":true,"usage_count":0,)"
                              R"("updated_at":"2025-06-05T12:00:00Z"}})");
    command("upsert_dictionary_entry", R"({"entry":{"id":"22222222-2222-4222-8222-222222222222","term":"Kubernetes",)"
                                       R"("spoken_aliases":[],"case_sensitive":false,"source":"manual","frequency":1,)"
                                       R"("created_at":"2025-06-05T12:00:00Z"}})");
    configuration = must(command("get_local_mcp_config").as_string());
  }

  Json command(std::string_view name, std::string_view arguments = "{}") {
    const Json answer = core.ask(
        std::format(R"({{"id":1,"cmd":"{}","args":{}}})", name, tq_base::replace_all(arguments, "SECRET", kSecret)));
    if (!answer.find("ok")) tq_test::abandon(answer.dump());
    return answer["ok"];
  }

  tq_base::Command configured_server() const {
    const Json server = json(configuration)["mcpServers"]["quelvo"];
    return {std::string(must(server["command"].as_string())),
            must(tq_base::from_json<std::vector<std::string>>(server["args"]))};
  }

  void expect_tool_texts(const Json& texts) {
    EXPECT_THAT(texts["search_notes"].dump(), HasSubstr("the budget with [REDACTED_API_KEY]"));
    EXPECT_THAT(texts["ask_notes"].dump(), HasSubstr("- [C1] (Planning [REDACTED_API_KEY] 00:00"));
    EXPECT_THAT(texts["list_snippets"].dump(), HasSubstr("use [REDACTED_API_KEY]"));
    EXPECT_THAT(texts["list_dictionary"].dump(), HasSubstr("Kubernetes"));
    EXPECT_EQ(texts["add_dictionary_term"], "read-only mode is active: add_dictionary_term is disabled");
    EXPECT_THAT(texts.dump(), testing::Not(HasSubstr(kSecret.substr(8))));
  }

  /// What an official client saw in a scenario of `python_assistant.py` or `sdk2_assistant.mjs`, in a mode of it.
  Json play(std::string_view client, std::string_view mode, std::string_view scenario, const Json& plan) const {
    const auto tests = tq_test::checkout_path() / "apps/mcp-server-bin/tests";
    const tq_base::Command command =
        client == "python"
            ? tq_base::Command{tq_base::executable_path().parent_path().parent_path() / "python/bin/python3",
                               {tests / "python_assistant.py", configuration, std::string(mode), std::string(scenario)}}
            : tq_base::Command{"node",
                               {tests / "sdk2_assistant.mjs", configuration, std::string(mode), std::string(scenario)}};
    const auto ran = must(tq_base::run_process(command, {.input = plan.dump()}));
    if (!ran.status.success()) tq_test::abandon(std::format("{} in mode {}: {}", client, mode, ran.errors));
    return json(ran.output);
  }

  /// In the temporary folder the vault would have no seal, and so not be found as a user's is.
  static tq_test::TempDir folder_in_the_build() {
    const tq_test::ScopedVariable parent("TMPDIR", tq_base::executable_path().parent_path());
    return {};
  }

  const Json calls = json(R"({"search_notes": {"query": "?"}, "ask_notes": {"question": "What about the budget?"},
                              "list_snippets": {}, "list_dictionary": {}, "add_dictionary_term": {"term": "Ada"}})");
  const tq_test::TempDir data = folder_in_the_build();
  Peer core{{tq_test::built_program("tq-drive"), {"--data-dir", data.path()}}};
  std::string configuration;
};

TEST_F(Assistant, TheOfficialClientReadsEverythingAndNoSecret) {
  const auto script = tq_test::checkout_path() / "apps/mcp-server-bin/tests/sdk_client.mjs";
  const auto ran = must(tq_base::run_process({"node", {script, configuration, calls.dump()}}));
  ASSERT_TRUE(ran.status.success()) << ran.errors;
  const Json texts = json(ran.output);
  expect_tool_texts(texts);
  EXPECT_THAT(texts["tq://notes"].dump(), HasSubstr("the budget with [REDACTED_API_KEY]"));
  EXPECT_THAT(texts["tq://dictionary"].dump(), HasSubstr("Kubernetes"));
  EXPECT_THAT(texts["tq://snippets"].dump(), HasSubstr("use [REDACTED_API_KEY]"));
  EXPECT_THAT(texts["tq://history/recent"].dump(), HasSubstr("token is [REDACTED_API_KEY]"));
}

// Each settles on the version that its mode asks for, and sees the same, but for the code of an unknown resource.
TEST_F(Assistant, TheOfficialClientsOfEitherRevisionReadEverythingAndNoSecret) {
  const std::tuple<std::string, std::string, std::string> clients[] = {
      {"python", "default", "2026-07-28"}, {"python", "2026-07-28", "2026-07-28"}, {"python", "legacy", "2025-11-25"},
      {"node", "auto", "2026-07-28"},      {"node", "legacy", "2025-11-25"},
  };
  for (const auto& [client, mode, version] : clients) {
    SCOPED_TRACE(client + " in mode " + mode);
    const Json seen = play(client, mode, "everything", calls);
    EXPECT_EQ(seen["version"], version);
    const Json& texts = seen["texts"];
    expect_tool_texts(texts);
    EXPECT_THAT(texts["tq://notes"].dump(), HasSubstr("the budget with [REDACTED_API_KEY]"));
    EXPECT_THAT(texts["tq://dictionary"].dump(), HasSubstr("Kubernetes"));
    EXPECT_THAT(texts["tq://snippets"].dump(), HasSubstr("use [REDACTED_API_KEY]"));
    EXPECT_THAT(texts["tq://history/recent"].dump(), HasSubstr("token is [REDACTED_API_KEY]"));
    EXPECT_EQ(seen["unknown"]["code"], version == "2026-07-28" ? -32602 : -32002);
    EXPECT_THAT(seen["unknown"]["message"].as_string(),
                testing::Optional(HasSubstr("unknown Tarnwick resource URI 'tq://history'")));
    EXPECT_EQ(seen["bad"]["isError"], true);
    EXPECT_THAT(seen["bad"]["text"].as_string(),
                testing::Optional(testing::StartsWith("failed to deserialize parameters: top_k: invalid type")));
    EXPECT_EQ(seen["after_cancel"], 5);
  }
}

TEST_F(Assistant, OurOwnClientCallsEveryTool) {
  const tq_base::Command server = configured_server();
  tq_mcp::McpClientRegistry client({});
  must(client.register_server({.id = "own", .transport = tq_mcp::StdioTransport{server.program, server.arguments}}));
  Json texts;
  for (const auto& found : must(client.discover_tools("own"))) {
    const auto queued = must(client.invoke_tool("own", found.tool.name, calls[found.tool.name]));
    const auto result = must(client.approve_and_execute(queued.approval_required()->request_id));
    texts.set(found.tool.name, result.content.at(0)["text"]);
  }
  expect_tool_texts(texts);
}

TEST_F(Assistant, AnAllowedWriteReachesTheApplication) {
  tq_base::Command writing = configured_server();
  writing.arguments.back() = "--allow-writes";
  Peer server(writing);
  server.ask(initialize_request());
  server.ask(request("tools/call", R"({"name":"add_dictionary_term","arguments":{"term":"Lovelace"}})"));
  EXPECT_THAT(command("list_dictionary").dump(), HasSubstr("Lovelace"));
}

}  // namespace
}  // namespace tarnwick_mcp
