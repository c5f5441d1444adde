#include "transport/http_connector.hpp"

#include <gmock/gmock.h>

#include <format>
#include <future>

#include "scripted_server.hpp"
#include "tq_test/everything_server.hpp"
#include "tq_test/loopback_server.hpp"

namespace tq_mcp {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using tq_test::LoopbackServer;
using tq_test::must;
using tq_test::WireReply;
using tq_test::WireRequest;

const std::string kTransport = "MCP transport error: ";

std::shared_ptr<McpClientConnector> connect(const tq_base::Url& url, McpTimeouts timeouts = ScriptedServer::kPatient,
                                            std::shared_ptr<SharedPolicy> policy = std::make_shared<SharedPolicy>()) {
  return must(HttpMcpConnector::create({url, {{" Authorization ", "Token hunter2"}}}, std::move(policy), timeouts));
}

WireReply result(const WireRequest& request, std::string_view value) {
  return {.body = std::format(R"({{"id":{},"result":{}}})", tq_test::json(request.body)["id"].dump(), value)};
}

WireReply done(const WireRequest& request) { return result(request, R"({"content":[{"type":"text","text":"done"}]})"); }

/// Does the handshake, and leaves tool calls to `on_call`.
LoopbackServer::Handler mcp(LoopbackServer::Handler on_call, std::optional<std::string> session_id = "s1") {
  return [=](const WireRequest& request) {
    if (request.body.contains("tools/call")) return on_call(request);
    if (!request.body.contains(R"("initialize")")) return WireReply{.status = 202};
    WireReply reply = result(request, R"({"protocolVersion":"2025-03-26"})");
    if (session_id) reply.headers["Mcp-Session-Id"] = *session_id;
    return reply;
  };
}

/// Each request as "method id version session".
std::vector<std::string> conversation(const LoopbackServer& server) {
  std::vector<std::string> lines;
  for (const WireRequest& request : server.requests()) {
    const auto message = tq_base::Json::parse(request.body).value_or(nullptr);
    lines.push_back(std::format("{} {} {} {}", message["method"].as_string().value_or(request.method),
                                message["id"].dump(), request.header("mcp-protocol-version").value_or("-"),
                                request.header("mcp-session-id").value_or("-")));
  }
  return lines;
}

TEST(Http, CarriesTheSessionAndEndsIt) {
  const LoopbackServer server(mcp(done));
  const auto connector = connect(server.url("/mcp?k=v"));
  EXPECT_EQ(call(*connector), "done");
  EXPECT_EQ(call(*connector), "done");
  connector->disconnect();
  EXPECT_THAT(conversation(server),
              ElementsAre("initialize 1 - -", "notifications/initialized null 2025-03-26 s1",
                          "tools/call 2 2025-03-26 s1", "tools/call 3 2025-03-26 s1", "DELETE null 2025-03-26 s1"));
  for (const WireRequest& request : server.requests()) {
    EXPECT_EQ(request.target, "/mcp?k=v");
    EXPECT_EQ(request.header("authorization"), "Token hunter2");
    EXPECT_EQ(request.header("user-agent"), std::nullopt);
  }
  EXPECT_EQ(server.requests().front().header("accept"), "application/json, text/event-stream");
}

TEST(Http, OpensAForgottenSessionAgainOnce) {
  const auto not_found = [](const WireRequest&) { return WireReply{.status = 404, .body = "who?"}; };
  const LoopbackServer server(mcp(not_found));
  EXPECT_THAT(call(*connect(server.url())), testing::EndsWith("returned HTTP 404 (Not Found): who?"));
  EXPECT_THAT(conversation(server), ElementsAre("initialize 1 - -", testing::_, StartsWith("tools/call 2"),
                                                "initialize 3 - -", testing::_, StartsWith("tools/call 4")));

  const LoopbackServer sessionless(mcp(not_found, std::nullopt));
  const auto connector = connect(sessionless.url());
  EXPECT_THAT(call(*connector), HasSubstr("returned HTTP 404"));
  connector->retire();
  EXPECT_THAT(conversation(sessionless), ElementsAre(testing::_, testing::_, "tools/call 2 2025-03-26 -"));
}

TEST(Http, WordsEachBadReplyWithoutSecretOrPath) {
  const std::string redirect = "; redirects are not followed, so register the final address instead";
  for (const auto& [reply, text] : std::vector<std::pair<WireReply, std::string>>{
           {{.status = 302, .headers = {{"Location", "https://other.example/x?token=1"}}},
            "MCP server at HOST answered with a redirect (HTTP 302) to other.example" + redirect},
           {{.status = 301, .headers = {{"Location", "/elsewhere?token=1"}}},
            "MCP server at HOST answered with a redirect (HTTP 301) to 127.0.0.1" + redirect},
           {{.status = 307, .headers = {{"Location", "http://["}}},
            "MCP server at HOST answered with a redirect (HTTP 307) to another address" + redirect},
           {{.status = 403, .body = "hunter2"},
            "MCP server at HOST requires authorization (HTTP 403); this client has no credentials it accepts"},
           {{.status = 500}, "MCP server at HOST returned HTTP 500 (Internal Server Error)"},
           {{.status = 599, .body = "bad\nhunter2"},
            "MCP server at HOST returned HTTP 599 (unexpected status): bad [REDACTED_CONFIGURED_VALUE]"},
           {{.body = "<p>", .content_type = "Text/HTML"},
            "HOST answered with Content-Type 'text/html', which is not an MCP reply; check that the address is an MCP "
            "endpoint"},
           {{.body = "{hunter2"}, "MCP server sent a reply that is not valid JSON: "},
           {{.body = R"({"id":9,"result":{}})"}, "MCP server's reply did not contain a response to the request"},
           {{.body = "data: garbage\n\ndata: {\"id\":2,\"result\":{}}\n", .content_type = "text/event-stream"},
            "MCP server closed its event stream before sending the response"},
       }) {
    const LoopbackServer server(mcp([&](const WireRequest&) { return reply; }));
    const std::string error = call(*connect(server.url("/private")));
    EXPECT_THAT(
        error, StartsWith(kTransport + tq_base::replace_all(text, "HOST", std::format("127.0.0.1:{}", server.port()))));
    EXPECT_THAT(error, testing::Not(testing::ContainsRegex("hunter2|private")));
  }
  EXPECT_EQ(call(*connect(LoopbackServer(mcp(done, "a b")).url())),
            kTransport + "MCP server sent an Mcp-Session-Id that is not visible ASCII");
  EXPECT_THAT(call(*connect(must(tq_base::Url::parse("http://127.0.0.1:1/private")))),
              testing::AllOf(StartsWith(kTransport + "MCP server at 127.0.0.1:1 could not connect: "),
                             testing::Not(HasSubstr("private"))));
  // The scheme's own port goes unsaid.
  EXPECT_THAT(call(*connect(must(tq_base::Url::parse("https://127.0.0.2:443/private")))),
              StartsWith(kTransport + "MCP server at 127.0.0.2 could not connect: "));
}

TEST(Http, FindsItsResponseInABatch) {
  const LoopbackServer server(mcp([](const WireRequest& request) {
    return WireReply{.body = R"([{"id":2,"method":"ping"},)" + done(request).body + "]",
                     .content_type = "Application/JSON; charset=utf-8"};
  }));
  EXPECT_EQ(call(*connect(server.url())), "done");
}

TEST(Http, SurvivesWhateverAStreamDoes) {
  const tq_test::NodeHttpServer server({tq_test::checkout_path() / "libs/tq-mcp/tests/streaming_server.mjs"});
  EXPECT_EQ(call(*connect(server.url("/ping-then-dribble"))), "é s1 {}");
  for (const auto& [path, text] : std::map<std::string, std::string>{
           {"/dies-in-stream", "MCP server's event stream failed: "},
           {"/dies-in-body", "failed reading the MCP server's reply: "},
           {"/dies-at-once", " request failed: "},
           {"/endless-event", "MCP server sent an event larger than 8 MiB"},
           {"/endless-body", "MCP server sent a reply larger than 8 MiB"},
       }) {
    EXPECT_THAT(call(*connect(server.url(path))), HasSubstr(text));
  }
  // The two add up to the limit of the whole call.
  EXPECT_THAT(call(*connect(server.url("/endless-events"), {.initialize = 2min, .call = -2min + 500ms})),
              HasSubstr("did not answer 'tools/call' in time (limit 500ms)"));
}

TEST(Http, ASilentServerTimesOutOrIsCutOff) {
  const LoopbackServer mute({.silent = true});
  EXPECT_EQ(call(*connect(mute.url(), {.initialize = 50ms})),
            std::format("MCP request timed out: MCP server at 127.0.0.1:{} did not complete the initialize handshake "
                        "within 50ms",
                        mute.port()));

  const LoopbackServer stuck(mcp([](const WireRequest&) { return WireReply{.silent = true}; }));
  const auto connector = connect(stuck.url());
  auto waiting = std::async(std::launch::async, [&] { return call(*connector); });
  ASSERT_TRUE(tq_test::eventually([&] { return stuck.requests().size() == 3; }));
  connector->retire();
  EXPECT_THAT(waiting.get(), HasSubstr("was closed before 'tools/call' finished"));
}

TEST(Http, AsksTheLivePolicyBeforeItSends) {
  const auto policy = std::make_shared<SharedPolicy>();
  const LoopbackServer server(mcp(done));
  const auto remote = connect(must(tq_base::Url::parse("https://127.0.0.2:1/")), {}, policy);
  EXPECT_THAT(call(*remote), HasSubstr("could not connect"));

  policy->lock()->air_gapped_local_only = true;
  EXPECT_THAT(call(*remote), StartsWith("network policy violation: "));
  EXPECT_EQ(call(*connect(server.url(), {}, policy)), "done");
}

TEST(Http, RefusesHeadersThatWouldBreakTheExchange) {
  const auto verdict = [](std::string name, std::string value) {
    const auto connector = HttpMcpConnector::create({.headers = {{name, value}}}, nullptr);
    return connector ? "ok" : connector.error().message;
  };
  EXPECT_EQ(verdict("X-Api-Key", "a\tb"), "ok");
  EXPECT_EQ(verdict(" A B ", ""), "invalid HTTP header name 'A B'");
  EXPECT_EQ(verdict(" Host", ""), "HTTP header 'host' is managed by the MCP transport and cannot be overridden");
  EXPECT_EQ(verdict("X", "a\nb"), "HTTP header 'x' has a value that is not valid in a header");
}

}  // namespace
}  // namespace tq_mcp
