#include <gmock/gmock.h>

#include "peer.hpp"

namespace tarnwick_mcp {
namespace {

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

}  // namespace
}  // namespace tarnwick_mcp
