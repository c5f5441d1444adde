#include <gmock/gmock.h>

#include "scripted_server.hpp"
#include "tq_mcp/registry.hpp"
#include "tq_test/everything_server.hpp"

namespace tq_mcp {
namespace {

using tq_test::json;
using tq_test::must;

void expect_a_whole_conversation(McpServerTransportConfig transport) {
  McpClientRegistry registry({.air_gapped_local_only = true});
  must(registry.register_server({.id = "all",
                                 .transport = std::move(transport),
                                 .read_only_allowlist = {"echo"},
                                 .tool_policies = {{"echo", ToolPolicy::ReadOnly}}}));
  const auto tools = must(registry.discover_tools("all"));
  const auto echo = std::ranges::find(tools, "echo", [](const DiscoveredMcpTool& found) { return found.tool.name; });
  ASSERT_NE(echo, tools.end());
  EXPECT_TRUE(echo->auto_allowed);
  EXPECT_EQ(echo->tool.read_only_hint(), true);

  const auto echoed = must(registry.invoke_tool("all", "echo", json(R"({"message":"grüß\ndich"})")));
  ASSERT_TRUE(echoed.executed());
  EXPECT_EQ(text_of(echoed.executed()->result), "Echo: grüß\ndich");
  EXPECT_EQ(registry.invoke_tool("all", "echo", json("{}")).error().message, "missing required argument 'message'");

  for (const char* arguments : {R"({"a":1,"b":1})", R"({"b":2,"a":40})"}) {
    EXPECT_TRUE(must(registry.invoke_tool("all", "get-sum", json(arguments))).approval_required());
  }
  const auto waiting = registry.pending_approvals();
  EXPECT_EQ(waiting.at(1).args_preview, R"({"a":40,"b":2})");
  must(registry.deny_request(waiting.at(0).request_id));
  EXPECT_EQ(must(registry.reconnect("all")).size(), tools.size());
  EXPECT_THAT(text_of(registry.approve_and_execute(waiting.at(1).request_id)), testing::HasSubstr("42"));
  must(registry.remove_server("all"));
}

TEST(EverythingServer, OverStandardStreams) {
  const tq_base::Command command = tq_test::everything_server_command();
  expect_a_whole_conversation(StdioTransport{command.program, command.arguments});
}

TEST(EverythingServer, OverStreamableHttp) {
  const auto server = tq_test::start_everything_http_server();
  expect_a_whole_conversation(HttpTransport{server.url("/mcp")});
}

}  // namespace
}  // namespace tq_mcp
