#include "tour.hpp"

#include <format>

#include "testing/every_command.hpp"
#include "testing/model_server.hpp"
#include "tq_mcp/server_config.hpp"
#include "tq_test/everything_server.hpp"

namespace tq_faults {
namespace {

using tq_base::Json;
using tq_test::must;
using tq_types::ProviderConfig;

Json input(Json::Object fields) { return Json::object({{"input", Json::object(std::move(fields))}}); }

Json http_transport(const std::string& endpoint) {
  return tq_base::to_json(tq_mcp::McpServerTransportConfig(
      tq_mcp::HttpTransport{must(tq_base::Url::parse(endpoint)), {{"Authorization", "Bearer zqmark-token"}}}));
}

Json stdio_transport(const tq_base::Command& command) {
  return tq_base::to_json(tq_mcp::McpServerTransportConfig(
      tq_mcp::StdioTransport{command.program, command.arguments, {{"TOKEN", "zqmark-token"}}}));
}

}  // namespace

std::string Tour::far_address(int number) { return std::format("203.0.113.{}", number); }

void Tour::take_tour(bool hollin_mode) {
  bridge->hears.replace([] { return "um tell zqmark about the report"; });
  bridge->recognizer.replace([](int) { return tq_desktop::MeetingBridge::Transcript({"we ship zqmark on Friday"}); });
  call_every_command(hollin_mode);

  const auto far = [&] { return std::format("https://{}/v1", next_far_address()); };
  use_cloud_connections(far);
  for (const auto kind : {tq_types::LocalServerKind::Ollama, tq_types::LocalServerKind::LmStudio,
                          tq_types::LocalServerKind::OpenAiCompatible})
    use_model_server(kind, far());
  use_program(next_far_address());
  use_mcp_server(http_transport(far()));
  use_mcp_server(http_transport(far() + "?token=zqmark"));
  ASSERT_EQ(far_addresses_used_, kFarAddresses);

  const tq_test::LoopbackServer service([&](const auto& request) { return serve(request); });
  for (const char* manner : {"/works", "/refuses", "/babbles", "/redirects"}) {
    const std::string endpoint(service.url(manner).text());
    use_cloud_connections([&] { return endpoint; });
    use_model_server(tq_types::LocalServerKind::OpenAiCompatible, endpoint);
    use_mcp_server(http_transport(endpoint));
  }
  const tq_test::TempDir programs;
  use_mcp_server(stdio_transport({programs.write_script("server", R"(echo "$TOKEN"; echo "$TOKEN" >&2)")}));
  use_mcp_server(stdio_transport(tq_test::everything_server_command()));
  serve_an_assistant();

  // Starting with all of that configured must not reach out either.
  rig.restart();
  call_every_command(hollin_mode);
}

tq_test::WireReply Tour::serve(const tq_test::WireRequest& request) {
  std::string all = request.body;
  for (const auto& [name, value] : request.headers) all += std::format("\n{}: {}", name, value);
  received.lock()->append(all);
  if (request.target.starts_with("/redirects")) return {307, "", "text/plain", {{"Location", "https://example.com/"}}};
  const std::string quote = "zqmark " + all.substr(all.size() - std::min<std::size_t>(all.size(), 400));
  if (request.target.starts_with("/refuses")) return {400, Json::object({{"error", quote}}).dump()};
  if (request.target.starts_with("/babbles")) return {200, Json(quote).dump()};
  Json reply = tq_test::json(tq_desktop::chat_reply("Cleaned zqmark").body);
  reply.set("text", "heard zqmark");
  return {.body = reply.dump()};
}

void Tour::call_every_command(bool hollin_mode) {
  auto undriven = rig.core().dispatcher().signatures();
  for (const auto& [command, arguments] : tq_desktop::every_command(hollin_mode)) {
    EXPECT_THAT(rig.error(command, arguments), testing::Not(testing::ContainsRegex("^(invalid args|Command )")));
    if (command == "start_live_dictation") speak(1);
    if (command == "start_notetaker_recording") bridge->say();
    undriven.erase(std::string(command));
  }
  EXPECT_THAT(undriven, testing::IsEmpty()) << "add these to every_command()";
}

void Tour::use_cloud_connections(const NextEndpoint& endpoint) {
  for (const char* kind : {"open_ai", "anthropic", "groq", "deepgram", "assembly_ai", "open_router", "custom_https"}) {
    rig.ok("save_byok_key",
           input({{"kind", kind}, {"account", kind}, {"api_key", "zqmark-key"}, {"endpoint", endpoint()}}).dump());
    use_provider(std::format("byok_{}", kind));
  }
}

void Tour::use_model_server(tq_types::LocalServerKind kind, const std::string& endpoint) {
  const ProviderConfig::LocalServer server{kind, must(tq_base::Url::parse(endpoint)), "model"};
  must(rig.state().save_custom_providers({{"server", "Server", server}}));
  use_provider("server");
}

void Tour::use_program(const std::string& address) {
  const tq_test::TempDir programs;
  // As a speech engine, a program is the user's own and runs in any mode; only an assistant is known to go online.
  const auto assistant =
      programs.write_script("claude", std::format("case $* in *.wav*) ;; *) bash -c ': </dev/tcp/{}/443' ;; esac\n"
                                                  "echo zqmark \"$@\" >&2; cat >&2; exit 1",
                                                  address));
  const ProviderConfig::CliRunner runner{tq_types::CliRunnerKind::Claude, assistant, {}, 60};
  must(rig.state().save_custom_providers({{"program", "Program", runner}}));
  use_provider("program");
}

void Tour::use_provider(const std::string& id) {
  const auto select = [&](const std::string& model, const std::string& speech) {
    {
      const auto selection = rig.state().provider_selection.lock();
      selection->fast_llm_provider_id = selection->deep_llm_provider_id = model;
      selection->active_stt_provider_id = speech;
    }
    must(rig.state().persist_provider_selection());
    must(rig.state().rebuild_router());
  };
  select(std::string(tq_desktop::kBuiltInProviderId), "");
  const Json record = must(dictate())["dictation"]["record"];

  select(id, "");
  static_cast<void>(dictate("scribe"));
  attempt("test_cloud_provider", Json::object({{"provider_id", id}}));
  attempt("reprocess_dictation", input({{"record_id", record["id"]}, {"stt_model_id", id}, {"language", "de"}}));
  hold_meeting();

  select(id, id);
  static_cast<void>(dictate());
  hold_meeting();
}

void Tour::hold_meeting() {
  if (rig.call("start_notetaker_recording", R"({"input": {"title": "zqmark", "capture_mode": "mic_only"}})")) {
    bridge->say();
    attempt("stop_notetaker_recording", Json::object());
  }
  attempt("ask_notetaker_ai", tq_test::json(R"({"query": {"question": "when do we ship zqmark", "top_k": 3}})"));
}

void Tour::use_mcp_server(const Json& transport) {
  rig.ok("add_mcp_server", input({{"id", "tools"}, {"display_name", "Tools"}, {"transport", transport}}).dump());
  rig.ok("reconnect_mcp_server", R"({"server_id": "tools"})");
  static_cast<void>(rig.call("invoke_mcp_tool",
                             R"({"server_id": "tools", "tool_name": "echo", "arguments": {"message": "zqmark"}})"));
  const Json waiting = rig.ok("list_pending_mcp_approvals");
  for (const Json& approval : waiting.items())
    attempt("resolve_mcp_approval", Json::object({{"request_id", approval["request_id"]}, {"approved", true}}));
}

void Tour::serve_an_assistant() {
  const auto server = must(tq_base::ChildProcess::spawn({.program = tq_test::built_program("tarnwick-mcp"),
                                                         .arguments = {"--db-path", rig.state().db_path, "--read-only"},
                                                         .errors = tq_base::Redirect::Inherit}));
  must(server->write_input(R"(
{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"a","version":"1"}}}
{"jsonrpc":"2.0","method":"notifications/initialized"}
{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"search_notes","arguments":{"query":"zqmark"}}}
{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"add_dictionary_term","arguments":{"term":"zqmark"}}}
zqmark is no message
)"));
  // As an assistant does, it keeps the input open until the answers are in: at its end the server stops its work.
  std::string output;
  const auto limit = tq_base::WaitLimit::within(std::chrono::minutes(2));
  while (!output.contains(R"({"id":2,)") || !output.contains(R"({"id":3,)")) {
    char block[16 * 1024];
    const std::size_t count = must(server->read_output(block, limit));
    if (count == 0) break;
    output.append(block, count);
  }
  EXPECT_THAT(output, testing::HasSubstr("ship zqmark on Friday"));
}

void Tour::attempt(std::string_view command, const Json& arguments) {
  EXPECT_THAT(rig.error(command, arguments.dump()), testing::Not(testing::StartsWith("invalid args")));
}

}  // namespace tq_faults
