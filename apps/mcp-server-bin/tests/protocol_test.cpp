#include <fcntl.h>
#include <gmock/gmock.h>

#include <charconv>

#include "peer.hpp"
#include "tq_base/files.hpp"

namespace tarnwick_mcp {
namespace {

using namespace std::chrono_literals;

/// The most that the program has held in memory at once.
std::size_t peak_resident_bytes(int pid) {
  const std::string status = must(tq_base::read_file(std::format("/proc/{}/status", pid)));
  const std::size_t at = status.find("VmHWM:");
  if (at == std::string::npos) tq_test::abandon("no peak in " + status);
  std::size_t kibibytes = 0;
  const char* digits = status.data() + status.find_first_of("0123456789", at);
  std::from_chars(digits, status.data() + status.size(), kibibytes);
  return kibibytes << 10;
}

/// How much the pipe of the program's output holds before a write to it waits.
std::size_t output_pipe_capacity(int pid) {
  const tq_base::FileDescriptor output(::open(std::format("/proc/{}/fd/1", pid).c_str(), O_RDONLY | O_NONBLOCK));
  const int capacity = output.is_open() ? ::fcntl(output.number(), F_GETPIPE_SZ) : -1;
  if (capacity <= 0) tq_test::abandon("the program's output is no pipe");
  return static_cast<std::size_t>(capacity);
}

/// `count` copies of `item`, each after the first with a comma before it.
std::string joined(std::string_view item, std::size_t count) {
  std::string list;
  list.reserve((item.size() + 1) * count);
  for (std::size_t added = 0; added < count; ++added) {
    if (added > 0) list += ',';
    list += item;
  }
  return list;
}

/// Members `"k0":0,"k1":0,…` that together fill about `bytes`.
std::string distinct_keys(std::size_t bytes) {
  std::string members;
  for (std::size_t key = 0; members.size() < bytes; ++key) members += std::format(R"("k{}":0,)", key);
  members.pop_back();
  return members;
}

/// Fills the output pipe with answers that nobody reads, and then holds up each of the four workers with one more.
void hold_up_workers(Peer& server) {
  const std::size_t answer_bytes = server.ask(request("tools/list")).dump().size() + 1;
  const std::size_t holding_answers = output_pipe_capacity(server.process().pid()) / answer_bytes + 8;
  ASSERT_LT(holding_answers, 32u);
  for (std::size_t sent = 0; sent < holding_answers; ++sent) server.tell(request("tools/list"));
}

TEST(Protocol, AnswersWhatIsWrongAndGoesOnServing) {
  Peer server(server_command());
  EXPECT_EQ(server.ask(request("tools/list"))["error"]["code"], -32600);
  EXPECT_EQ(server.ask(initialize_request("2024-11-05"))["result"], json(R"({
    "protocolVersion": "2024-11-05", "capabilities": {"tools": {}, "resources": {}},
    "serverInfo": {"name": "tarnwick-mcp", "version": "0.1.5"},
    "instructions": "Tarnwick local MCP server exposing meeting notes, Auto-Dictionary, spoken snippets, and recent dictation history."})"));

  const std::tuple<std::string, int, std::string> cases[] = {
      {"{nope", -32700, "parse error"},
      {"\"\xff\"", -32700, "parse error"},
      {std::string(100'000, '['), -32700, "parse error"},
      {"[]", -32600, "invalid request"},
      {R"({"id":1,"method":"ping"})", -32600, "invalid request"},
      {R"({"jsonrpc":"2.0","id":{},"method":"ping"})", -32600, "invalid request"},
      {request("ping", '"' + std::string(17 << 20, 'a') + '"'), -32600, "message is longer than"},
      {request("prompts/list"), -32601, "Method not found: this server has no method `prompts/list`"},
      {request("tools/list", R"({"cursor":"2"})"), -32602, "invalid cursor"},
      {request("resources/list", R"({"cursor":""})"), -32602, "invalid cursor"},
      {request("tools/call", "7"), -32602, "`name` must be a string"},
      {request("tools/call", R"({"name":"search_notes "})"), -32602, "tool not found"},
      {request("tools/call", R"({"name":"search_notes","arguments":["a"]})"), -32602, "`arguments` must be an object"},
      {request("resources/read", R"({"uri":"tq://notes/"})"), -32002, "unknown Tarnwick resource URI 'tq://notes/'"},
  };
  for (const auto& [line, code, message] : cases) {
    const Json error = server.ask(line)["error"];
    EXPECT_EQ(error["code"], code) << line.substr(0, 80);
    EXPECT_THAT(error["message"].as_string(), testing::Optional(testing::StartsWith(message)));
  }

  const std::string unanswered =
      "\r\n"
      R"({"jsonrpc":"2.0","method":"anything"})"
      "\n"
      R"({"jsonrpc":"2.0","id":9,"result":{}})"
      "\n";
  EXPECT_EQ(server.ask(unanswered + request("ping")), json(R"({"jsonrpc":"2.0","id":1,"result":{}})"));
  EXPECT_EQ(server.ask(request("resources/templates/list"))["result"], json(R"({"resourceTemplates":[]})"));
}

// A cancel once let a request out of the count of those waiting while its task, with the whole message, still waited
// for a worker. With every worker held up by a client that reads nothing, each pair then held 8 MiB more.
TEST(Protocol, RequestsCancelledWhileNobodyReadsTheAnswersHoldNoMoreThanTheLimitOfThoseWaiting) {
  Peer server(server_command());
  const int pid = server.process().pid();
  server.ask(initialize_request());
  hold_up_workers(server);

  const std::string query(8 << 20, 'a');
  int pairs = 0;
  for (; pairs < 100; ++pairs) {
    const std::string pair =
        std::format(R"({{"jsonrpc":"2.0","id":"big{0}","method":"tools/call","params":{{"name":"search_notes",)"
                    R"("arguments":{{"query":"{1}"}}}}}})"
                    "\n"
                    R"({{"jsonrpc":"2.0","method":"notifications/cancelled","params":{{"requestId":"big{0}"}}}})"
                    "\n",
                    pairs, query);
    // Once the server is full it answers that it is busy, and, that answer being unread too, reads no more.
    if (!server.process().write_input(pair, tq_base::WaitLimit::within(10s))) break;
  }
  EXPECT_LT(peak_resident_bytes(pid), 256u << 20) << pairs << " pairs went through";
}

// A value as dense as `[],` took some 24 times its text in the tree: one message under the length's bound held a third
// of a gigabyte. Real requests as large pass whole: a long text is one value, and so is each of many long aliases.
TEST(Protocol, RefusesMessagesOfTooManyValuesAndPassesLargeRealOnes) {
  constexpr std::size_t kRoom = (16 << 20) - 200;
  const std::string refused = R"("error":{"code":-32600,"message":"message has more than 524288 values"})";
  const std::string keys = request("tools/call", '{' + distinct_keys(kRoom) + '}');
  std::string ten_keys = keys;
  for (int line = 1; line < 10; ++line) ten_keys += '\n' + keys;
  const std::tuple<std::string, std::string, int> cases[] = {
      {'[' + joined("[]", kRoom / 3) + ']', refused, 1},
      {request("tools/call", R"({"name":"search_notes","arguments":{"query":[)" + joined("1", kRoom / 2) + "]}}"),
       refused, 1},
      {keys, refused, 1},
      {ten_keys, refused, 10},
      {request("tools/call", R"({"name":"search_notes","arguments":{"query":")" + std::string(kRoom, 'a') + "\"}}"),
       std::format("query must be at most 4096 characters long, but has {}", kRoom), 1},
      {request("tools/call", R"({"name":"add_dictionary_term","arguments":{"term":"Ada","spoken_aliases":[)" +
                                 joined('"' + std::string(30, 'a') + '"', kRoom / 33) + "]}}"),
       "read-only mode is active: add_dictionary_term is disabled", 1},
  };
  for (const auto& [text, answered, lines] : cases) {
    Peer server(server_command());
    server.ask(initialize_request());
    server.tell(text);
    for (int line = 0; line < lines; ++line) {
      const Json answer = server.next_answer();
      EXPECT_EQ(answer["id"], text.starts_with('[') ? Json() : Json(1)) << text.substr(0, 80);
      EXPECT_THAT(answer.dump(), testing::HasSubstr(answered)) << text.substr(0, 80);
    }
    EXPECT_EQ(server.ask(request("ping")), json(R"({"jsonrpc":"2.0","id":1,"result":{}})"));
    EXPECT_LT(peak_resident_bytes(server.process().pid()), 256u << 20) << text.substr(0, 80);
  }
}

// Requests wait as trees, so what waits is counted in values too: by its bytes alone, fifteen messages of half a
// million numbers each would wait.
TEST(Protocol, RequestsWaitingWhileNobodyReadsTheAnswersHoldNoMoreThanTheLimitOfValues) {
  Peer server(server_command());
  server.ask(initialize_request());
  hold_up_workers(server);
  const std::string numbers = joined("0", 500'000);
  for (int sent = 0; sent < 15; ++sent) {
    const std::string line = request("tools/list", std::format(R"({{"cursor":"{}","filler":[{}]}})", sent, numbers));
    // Once the server is full it answers that it is busy, and, that answer being unread too, reads no more.
    if (!server.process().write_input(line + '\n', tq_base::WaitLimit::within(10s))) break;
  }
  EXPECT_LT(peak_resident_bytes(server.process().pid()), 256u << 20);
}

TEST(Protocol, AnswersAnOverlongRequestUnderTheIdAtItsStart) {
  Peer server(server_command());
  server.ask(initialize_request());
  const std::string text = '"' + std::string(17 << 20, 'a') + '"';
  const std::pair<std::string, Json> cases[] = {
      {std::format(R"({{"jsonrpc":"2.0","id":7,"method":"tools/call","params":{{"name":{}}}}})", text), Json(7)},
      {std::format(R"({{"jsonrpc":"2.0", "id" : "x\"y", "params":{{"name":{}}}}})", text), Json("x\"y")},
      {std::format(R"({{"jsonrpc":"2.0","method":"tools/call","params":{{"name":{}}},"id":7}})", text), Json()},
  };
  for (const auto& [line, id] : cases) {
    const Json answer = server.ask(line);
    EXPECT_EQ(answer["id"], id) << line.substr(0, 60);
    EXPECT_EQ(answer["error"]["code"], -32600);
  }
}

// The revision after it has no handshake, so a client that asks for that one in a handshake is offered this one.
TEST(Protocol, OffersTheNewestVersionWithAHandshakeForOneItDoesNotServe) {
  for (const std::string_view asked : {"2099-01-01", "2026-07-28"}) {
    Peer server(server_command());
    EXPECT_EQ(server.ask(initialize_request(asked))["result"]["protocolVersion"], "2025-11-25");
    EXPECT_EQ(server.ask(request("resources/read", R"({"uri":"tq://history"})"))["error"]["code"], -32002);
    EXPECT_EQ(server.ask(request("server/discover"))["error"]["code"], -32601);
  }
}

TEST(Protocol, ServesEachRequestThatCarriesTheNewerVersionOnItsOwn) {
  Peer server(server_command());
  const Json server_info = json(R"({"io.modelcontextprotocol/serverInfo":{"name":"tarnwick-mcp","version":"0.1.5"}})");
  EXPECT_EQ(server.ask(modern_request("server/discover"))["result"], json(R"({
    "resultType": "complete", "supportedVersions": ["2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"],
    "capabilities": {"resources": {}, "tools": {}},
    "instructions": "Tarnwick local MCP server exposing meeting notes, Auto-Dictionary, spoken snippets, and recent dictation history.",
    "ttlMs": 3600000, "cacheScope": "public",
    "_meta": {"io.modelcontextprotocol/serverInfo": {"name": "tarnwick-mcp", "version": "0.1.5"}}})"));

  const Json tools = server.ask(modern_request("tools/list"))["result"];
  EXPECT_EQ(tools["tools"].items().size(), 5u);
  EXPECT_EQ(tools["resultType"], "complete");
  EXPECT_EQ(tools["ttlMs"], 3600000);
  EXPECT_EQ(tools["cacheScope"], "public");
  EXPECT_EQ(tools["_meta"], server_info);
  const Json resources = server.ask(modern_request("resources/list"))["result"];
  EXPECT_EQ(resources["resources"][3]["uri"], "tq://history/recent");
  EXPECT_EQ(resources["cacheScope"], "public");
  EXPECT_EQ(server.ask(modern_request("resources/templates/list"))["result"]["resourceTemplates"], Json::array());
  const Json read = server.ask(modern_request("resources/read", R"("uri":"tq://dictionary")"))["result"];
  EXPECT_EQ(read["contents"][0]["text"], "[]");
  EXPECT_EQ(read["ttlMs"], 0);
  EXPECT_EQ(read["cacheScope"], "private");
  const Json called =
      server.ask(modern_request("tools/call", R"("name":"add_dictionary_term","arguments":{"term":"Ada"})"))["result"];
  EXPECT_EQ(called["content"][0]["text"], "read-only mode is active: add_dictionary_term is disabled");
  EXPECT_EQ(called["isError"], true);
  EXPECT_EQ(called["resultType"], "complete");
  EXPECT_FALSE(called.find("ttlMs"));

  const std::tuple<std::string, int, std::string> errors[] = {
      {modern_request("resources/read", R"("uri":"tq://notes/")"), -32602,
       "unknown Tarnwick resource URI 'tq://notes/'"},
      {modern_request("tools/call", R"("name":"search_notes ")"), -32602, "tool not found"},
      {modern_request("ping"), -32601, "Method not found: this server has no method `ping`"},
      {modern_request("logging/setLevel", R"("level":"debug")"), -32601, "Method not found"},
      {modern_request("resources/subscribe", R"("uri":"tq://notes")"), -32601, "Method not found"},
      {modern_request("initialize", R"("protocolVersion":"2026-07-28")"), -32601, "Method not found"},
      {modern_request("tools/list", "", "2026-07-28", ""), -32602,
       "`_meta` must give `io.modelcontextprotocol/clientCapabilities`"},
      {request("tools/list", R"({"_meta":{"io.modelcontextprotocol/protocolVersion":7}})"), -32602,
       "`_meta` must give"},
  };
  for (const auto& [line, code, message] : errors) {
    const Json error = server.ask(line)["error"];
    EXPECT_EQ(error["code"], code) << line;
    EXPECT_THAT(error["message"].as_string(), testing::Optional(testing::StartsWith(message))) << line;
  }
  for (const std::string_view version : {"2099-01-01", "2025-11-25"}) {
    EXPECT_EQ(server.ask(modern_request("tools/list", "", version))["error"],
              json(std::format(R"({{"code": -32022, "message": "Unsupported protocol version", "data": {{
                "supported": ["2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"],
                "requested": "{}"}}}})",
                               version)));
  }
  // Without its version, a request still needs the handshake.
  EXPECT_EQ(server.ask(request("tools/list"))["error"]["code"], -32600);
}

// A handshake changes nothing for the requests that carry their version, nor they for the session.
TEST(Protocol, ServesBothKindsOfClientOnOneStream) {
  Peer server(server_command());
  server.ask(initialize_request("2025-06-18"));
  const Json legacy = server.ask(request("tools/list"))["result"];
  EXPECT_FALSE(legacy.find("resultType"));
  EXPECT_FALSE(legacy.find("ttlMs"));
  EXPECT_FALSE(legacy.find("_meta"));
  EXPECT_EQ(server.ask(modern_request("resources/read", R"("uri":"tq://history")"))["error"]["code"], -32602);
  EXPECT_EQ(server.ask(request("resources/read", R"({"uri":"tq://history"})"))["error"]["code"], -32002);
  EXPECT_EQ(server.ask(modern_request("tools/list"))["result"]["resultType"], "complete");
  EXPECT_EQ(server.ask(request("tools/list"))["result"], legacy);
  EXPECT_EQ(server.ask(request("ping")), json(R"({"jsonrpc":"2.0","id":1,"result":{}})"));
}

TEST(Protocol, AClientThatNeverShakesHandsEndsTheServerCleanly) {
  const auto ran = must(tq_base::run_process(server_command(), {.input = modern_request("tools/list")}));
  EXPECT_EQ(ran.status.code, 0) << ran.errors;
  EXPECT_THAT(ran.output, testing::HasSubstr(R"("resultType":"complete")"));
}

}  // namespace
}  // namespace tarnwick_mcp
