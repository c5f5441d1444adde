#include <gmock/gmock.h>

#include <future>

#include "scripted_server.hpp"

namespace tq_mcp {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using tq_test::error_text;
using tq_test::eventually;
using tq_test::must;

const std::string kTransport = "MCP transport error: ";
const std::string kTimeout = "MCP request timed out: ";

TEST(Stdio, ShakesHandsOnceAnswersTheServerAndSkipsNoise) {
  const ScriptedServer server(R"(
    handshake; next
    printf 'starting \377\n\n[2]\n{"id":1,"result":{}}\n{"id":"2","result":{}}\n{"id":2.0,"result":{}}\n{"method":"log"}\n'
    echo '{"id":"p","method":"ping"}'; next
    echo '{"id":2,"method":"roots/list","result":{}}'; next
    id=2; say first
    next; say second)");
  const auto connector = server.connector();
  EXPECT_EQ(text_of(connector->call_tool("tool", tq_test::json(R"({"b":1,"a":"\n"})"), {})), "first");
  EXPECT_EQ(call(*connector), "second");
  EXPECT_THAT(
      server.received(),
      ElementsAre(
          StartsWith(R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{},)"
                     R"("clientInfo":{"name":"tarnwick-mcp-client","version":")"),
          R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
          R"({"id":2,"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{"a":"\n","b":1},"name":"tool"}})",
          R"({"id":"p","jsonrpc":"2.0","result":{}})",
          R"({"error":{"code":-32601,"message":"this client does not support 'roots/list'"},"id":2,"jsonrpc":"2.0"})",
          StartsWith(R"({"id":3,)")));
}

TEST(Stdio, AnErrorReplyOrAnUnreadableResultKeepsTheProcess) {
  const ScriptedServer server(R"(
    handshake
    next; reply '"error":{"code":-32602,"message":"bad '$TOKEN'"}'
    next; reply '"error":{"code":-32602.0,"message":"bad"}'
    next; reply '"error":null,"result":{"content":[]}'
    next; reply '"result":{"content":"'$TOKEN'"}'
    next; say fine)");
  const auto connector = server.connector();
  EXPECT_EQ(call(*connector), "MCP server reported an error: bad [REDACTED_CONFIGURED_VALUE] (code -32602)");
  EXPECT_EQ(call(*connector), "MCP server reported an error: bad");
  EXPECT_EQ(call(*connector), "MCP server reported an error: no message");
  EXPECT_THAT(call(*connector),
              testing::AllOf(StartsWith(kTransport + "MCP server sent an invalid tools/call result: "),
                             testing::Not(HasSubstr("hunter2"))));
  EXPECT_EQ(call(*connector), "fine");
  EXPECT_EQ(server.times_started(), 1u);
}

TEST(Stdio, FollowsCursorsUntilTheyEndOrRepeat) {
  const std::string page =
      R"(page() { next; reply '"result":{"tools":[{"name":"t","inputSchema":{}}],"nextCursor":"'$1'"}'; }; handshake; )";
  const ScriptedServer repeating(page + "page a; page b; page b; page ''");
  const auto connector = repeating.connector();
  EXPECT_EQ(must(connector->list_tools({})).size(), 3u);
  EXPECT_EQ(must(connector->list_tools({})).size(), 1u);
  EXPECT_EQ(repeating.received().at(2), R"({"id":2,"jsonrpc":"2.0","method":"tools/list"})");
  EXPECT_THAT(repeating.received().at(3), HasSubstr(R"("params":{"cursor":"a"})"));

  const ScriptedServer endless(page + "while :; do page $((n += 1)); done");
  EXPECT_EQ(error_text(endless.connector()->list_tools({})),
            kTransport + "MCP server kept paginating tools/list beyond 50 pages");
  EXPECT_EQ(endless.received().size(), 2u + 50u);
}

TEST(Stdio, ABrokenServerGivesAnErrorAndLeavesNoProcess) {
  for (const auto& [script, message] : std::vector<std::pair<std::string, std::string>>{
           {"handshake; next; echo \"crashed with $TOKEN\" >&2; printf '{\"id\":2'; kill -9 $$",
            "MCP server process closed its output before replying; server stderr: crashed with "
            "[REDACTED_CONFIGURED_VALUE]"},
           {"handshake; next; cat /dev/zero", "MCP server sent a message larger than 8 MiB"},
           {"handshake; next; reply '\"other\":1'; next", "MCP response carried neither a result nor an error"},
           {"next; exec <&-; reply '\"result\":{\"protocolVersion\":\"2025-11-25\"}'; sleep 1000",
            "could not write to the MCP server process: Broken pipe"},
           {"next; reply '\"result\":{}'; next", "MCP server's initialize result is missing protocolVersion"},
           {"next; reply '\"result\":{\"protocolVersion\":\"2025-11-25 \"}'; next",
            "MCP server selected protocol version '2025-11-25', which this client does not support (supported: "
            "2025-11-25, 2025-06-18, 2025-03-26, 2024-11-05)"},
       }) {
    const ScriptedServer server(script);
    const auto connector = server.connector();
    EXPECT_EQ(call(*connector), kTransport + message);
    EXPECT_FALSE(server.is_running()) << script;
  }
  EXPECT_EQ(call(*must(StdioMcpConnector::create({.command = "/no/server"}))),
            kTransport + "could not start MCP server '/no/server': No such file or directory");
}

TEST(Stdio, RefusesAListingThatDoesNotRead) {
  const ScriptedServer server(R"(
    handshake
    next; reply '"result":{}'
    next; reply '"result":{"tools":[{"name":"t"}]}')");
  const auto connector = server.connector();
  EXPECT_EQ(connector->list_tools({}).error().message, "MCP server's tools/list result has no 'tools' array");
  EXPECT_EQ(connector->list_tools({}).error().message,
            "MCP server sent an invalid tools/list result: missing field `inputSchema`");
}

TEST(Stdio, TakesALineOfExactlyTheLimit) {
  const ScriptedServer server(R"(
    padded() { next; text=$(say big); head -c $(($1 - ${#text})) /dev/zero | tr '\0' ' '; echo "$text"; }
    handshake; padded 8388608; padded 8388609)");
  const auto connector = server.connector();
  EXPECT_EQ(call(*connector), "big");
  EXPECT_EQ(call(*connector), kTransport + "MCP server sent a message larger than 8 MiB");
}

TEST(Stdio, NeitherSilenceNorAFloodOutlastsTheTimeLimit) {
  for (const std::string misbehaviour : {"sleep 1000", "yes garbage", R"(yes '{"id":9,"method":"ping"}')", "yes >&2"}) {
    const ScriptedServer server("echo stuck >&2; handshake; " + misbehaviour);
    const auto connector = server.connector({.initialize = 2min, .call = 100ms});
    EXPECT_THAT(call(*connector), StartsWith(kTimeout + "MCP server " + server.display_text() +
                                             " did not answer 'tools/call' within 100ms; server stderr: "));
    EXPECT_FALSE(server.is_running()) << misbehaviour;
  }
  const ScriptedServer mute("sleep 1000");
  EXPECT_EQ(call(*mute.connector({.initialize = 1500us})),
            kTimeout + "MCP server " + mute.display_text() + " did not complete the initialize handshake within 1.5ms");
}

TEST(Stdio, AFloodOfErrorsDoesNotHoldUpTheAnswer) {
  EXPECT_EQ(call(*ScriptedServer("handshake; next; head -c 2000000 /dev/zero >&2; say done").connector()), "done");
}

TEST(Stdio, StartsAnewAfterTheProcessEnded) {
  const ScriptedServer server(R"(handshake; next; say $$)");
  const auto connector = server.connector();
  const std::string pid = call(*connector);
  ASSERT_TRUE(eventually([&] { return must(tq_base::read_file("/proc/" + pid + "/stat")).contains(") Z "); }));
  EXPECT_THAT(call(*connector), testing::MatchesRegex("[0-9]+"));
  EXPECT_EQ(server.times_started(), 2u);
}

TEST(Stdio, DisconnectAndRetireCutOffAWaitingRequest) {
  const ScriptedServer server("handshake; next; next");
  const auto connector = server.connector();
  for (const auto close : {&McpClientConnector::disconnect, &McpClientConnector::retire}) {
    const std::size_t until_sent = server.received().size() + 3;
    auto waiting = std::async(std::launch::async, [&] { return call(*connector); });
    ASSERT_TRUE(eventually([&] { return server.received().size() == until_sent; }));
    ((*connector).*close)();
    EXPECT_FALSE(server.is_running());
    EXPECT_EQ(waiting.get(), kTransport + "the connection to MCP server " + server.display_text() +
                                 " was closed before 'tools/call' finished; if it had already been sent, whether it "
                                 "completed is unknown");
  }
  EXPECT_THAT(call(*connector), HasSubstr("was removed or replaced; nothing was sent"));
  EXPECT_EQ(server.times_started(), 2u);
}

TEST(Stdio, ARequestBehindAnotherIsNotSentLateAndAnAbandonedReplyIsSkipped) {
  const ScriptedServer server("handshake; next; old=$id; next; new=$id; id=$old; say late; id=$new; say right");
  // A listing gets the sum of the first two.
  const auto connector = server.connector({.initialize = 2min, .list = -2min + 50ms, .call = 2min});
  std::stop_source stop;
  auto abandoned = std::async(std::launch::async, [&] { return call(*connector, stop.get_token()); });
  ASSERT_TRUE(eventually([&] { return server.received().size() == 3; }));

  EXPECT_THAT(error_text(connector->list_tools({})),
              HasSubstr("was still busy with an earlier request; 'tools/list' was not sent"));
  stop.request_stop();
  EXPECT_THAT(abandoned.get(), HasSubstr("was closed before"));
  EXPECT_EQ(call(*connector), "right");
}

}  // namespace
}  // namespace tq_mcp
