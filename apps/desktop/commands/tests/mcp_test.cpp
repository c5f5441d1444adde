#include <gmock/gmock.h>

#include <format>

#include "commands/mcp_config.hpp"
#include "testing/core_rig.hpp"
#include "testing/overlap.hpp"
#include "tq_test/everything_server.hpp"

namespace tq_desktop {
namespace {

using testing::HasSubstr;
using tq_test::error_text;
using tq_test::must;

class McpCommandsTest : public testing::Test {
 protected:
  CommandAnswer add(std::string_view id, const tq_base::Command& command) {
    const tq_mcp::McpServerTransportConfig transport =
        tq_mcp::StdioTransport{command.program, command.arguments, {{"TOKEN", "configured-secret"}}};
    const Json input = Json::object({{"id", id},
                                     {"display_name", "Server"},
                                     {"transport", tq_base::to_json(transport)},
                                     {"read_only_allowlist", Json::array({" echo ", ""})}});
    return rig.call("add_mcp_server", Json::object({{"input", input}}).dump());
  }

  Json request_sum() {
    return rig.ok(
        "invoke_mcp_tool",
        R"({"server_id": "all", "tool_name": "get-sum", "arguments": {"a": 2, "b": 3}})")["outcome"]["request_id"];
  }

  CommandAnswer resolve(const Json& request_id, bool approved) {
    return rig.call("resolve_mcp_approval", Json::object({{"request_id", request_id}, {"approved", approved}}).dump());
  }

  CoreRig rig;
};

TEST_F(McpCommandsTest, AnAllowedToolRunsAtOnceAndAnyOtherWaitsForTheUserOnce) {
  const Json server = must(add(" all ", tq_test::everything_server_command()))[0];
  EXPECT_EQ(server["connection_state"], "connected");
  EXPECT_EQ(server["config"]["transport"]["env"]["TOKEN"], "[REDACTED]");
  rig.restart();
  EXPECT_EQ(rig.ok("list_mcp_servers")[0]["connection_state"], "not_connected");

  const Json echoed =
      rig.ok("invoke_mcp_tool", R"({"server_id": "all", "tool_name": "echo", "arguments": {"message": "hi"}})");
  EXPECT_EQ(echoed["outcome"]["result"]["content"][0]["text"], "Echo: hi");

  const Json first = request_sum(), second = request_sum();
  EXPECT_EQ(rig.ok("get_dashboard_snapshot")["pending_mcp_approvals_count"], 2);
  EXPECT_THAT(must(resolve(first, true))["result"].dump(), HasSubstr("is 5"));
  EXPECT_EQ(error_text(resolve(first, true)), "That approval has already been handled or is no longer valid.");
  EXPECT_EQ(must(resolve(second, false))["status"], "denied");
  EXPECT_EQ(rig.audit_events().back().metadata_summary,
            std::format("MCP request_id={} status=denied", *second.as_string()));

  request_sum();
  EXPECT_EQ(rig.ok("remove_mcp_server", R"({"server_id": "all"})"), Json::array());
  EXPECT_EQ(rig.ok("list_pending_mcp_approvals"), Json::array());
}

TEST_F(McpCommandsTest, ABadDefinitionIsRefusedButAServerThatFailsIsKept) {
  EXPECT_THAT(error_text(add("shell", {"/bin/bash"})), HasSubstr("shell wrapper binary"));
  EXPECT_EQ(rig.error("remove_mcp_server", R"({"server_id": "shell"})"),
            "server or tool not found: unknown MCP server 'shell'");
  EXPECT_EQ(rig.error("reconnect_mcp_server", R"({"server_id": "shell"})"), "MCP server was not found");
  must(add("gone", {"/no/such/program"}));
  EXPECT_EQ(rig.ok("reconnect_mcp_server", R"({"server_id": "gone"})")[0]["connection_state"], "failed");
}

TEST_F(McpCommandsTest, OverlappingAddsAndRemovesLeaveRegistryAndSettingInAgreement) {
  const auto registered = [&] {
    Json configs = Json::array();
    const Json servers = rig.ok("list_mcp_servers");
    for (const Json& server : servers.items()) configs.push_back(server["config"]);
    return configs;
  };
  overlap(16, [&](int index) {
    const std::string id = std::format("s{}", index / 2);
    const tq_base::Command missing{"/no/such/program"};
    const std::string removal = Json::object({{"server_id", id}}).dump();
    for (int round = 0; round < 3; ++round) {
      static_cast<void>(index % 2 ? add(id, missing) : rig.call("remove_mcp_server", removal));
    }
  });
  const Json before = registered();
  rig.restart();
  EXPECT_EQ(registered(), before);
}

TEST(LocalMcpConfig, NamesTheHelperBesideTheProgramByItsRealPath) {
  const tq_test::TempDir dir;
  const auto database = dir.write("quelvo.db", "");
  dir.write("bin/tarnwick-mcp", "not executable");
  EXPECT_THAT(error_text(local_mcp_config(dir / "bin/Quelvo", database)),
              testing::StartsWith("Quelvo's MCP helper is missing."));

  const auto helper = dir.write_script("real/helper", "");
  std::filesystem::create_symlink(helper, dir / "tarnwick-mcp");
  const Json server = tq_test::json(must(local_mcp_config(dir / "Quelvo", database)))["mcpServers"]["quelvo"];
  EXPECT_EQ(server["command"], std::filesystem::canonical(helper).string());
  EXPECT_EQ(server["args"], Json::array({"--db-path", std::filesystem::canonical(database).string(), "--read-only"}));
  EXPECT_EQ(error_text(local_mcp_config(dir / "Quelvo", dir / "none.db")), "Could not resolve Quelvo database path");
}

}  // namespace
}  // namespace tq_desktop
