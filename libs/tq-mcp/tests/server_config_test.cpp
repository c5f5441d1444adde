#include "tq_mcp/server_config.hpp"

#include <gmock/gmock.h>

#include "tq_test/check.hpp"

namespace tq_mcp {
namespace {

using tq_test::error_text;
using tq_test::must;

auto with_transport(const std::string& transport) {
  return tq_base::from_json_text<McpServerConfig>(R"({"id":"a","display_name":"A","enabled":true,"transport":)" +
                                                  transport + "}");
}

TEST(McpError, TakesOverASharedErrorWithOnePrefix) {
  using tq_types::TqError;
  EXPECT_EQ(McpError::from({TqError::Storage, "full"}).to_string(), "storage error: full");
  EXPECT_EQ(McpError::from({TqError::Validation, "\"x\""}).debug_text(), R"(InvalidArguments("\"x\""))");
  EXPECT_EQ(McpError::from({TqError::AirGappedViolation}).to_string(),
            "network policy violation: network call rejected: Hollin Mode (local-only kill switch) is active");
}

TEST(ServerConfig, IsStoredWithEveryKeyInOrder) {
  EXPECT_EQ(tq_base::to_json(must(with_transport(R"({"command":"npx","kind":"stdio","other":1})"))).dump(),
            R"({"id":"a","display_name":"A","transport":{"kind":"stdio","command":"npx","args":[],"env":{}},)"
            R"("enabled":true,"read_only_allowlist":[],"tool_policies":{}})");

  const std::string stored =
      R"({"id":"a","display_name":"A","transport":{"kind":"http","endpoint":"https://h/mcp","headers":{"k":"v"}},)"
      R"("enabled":false,"read_only_allowlist":["a","b"],"tool_policies":{"a":"read_only","c":"side_effecting"}})";
  EXPECT_EQ(tq_base::to_json(must(tq_base::from_json_text<McpServerConfig>(stored))).dump(), stored);
}

TEST(ServerConfig, RefusesAMalformedTransport) {
  for (const auto& [transport, fault] : std::map<std::string, std::string>{
           {R"({"kind":"stdio"})", "missing field `command`"},
           {R"({"kind":"pipe"})", "pipe"},
           {R"({"kind":"stdio","command":"a","command":"b"})", "duplicate field `command`"},
           {R"({"kind":"http","endpoint":"/relative"})", "URL"},
           {"7", "internally tagged enum McpServerTransportConfig"},
       }) {
    EXPECT_THAT(error_text(with_transport(transport)), testing::HasSubstr(fault));
  }
}

TEST(ServerConfig, RefusesShellsAndPlainHttpToAnotherHost) {
  for (const char* command : {"/bin/bash", R"(C:\Windows\cmd.exe)", " PowerShell ", "zsh.exe", "pwsh.exe.exe", " "}) {
    EXPECT_FALSE(validate_server_definition({.id = "a", .transport = StdioTransport{command}})) << command;
  }
  for (const char* command : {"node", "bashful", "/opt/sh/my-sh-server", "env"}) {
    EXPECT_TRUE(validate_server_definition({.id = "a", .transport = StdioTransport{command}})) << command;
  }
  EXPECT_EQ(error_text(validate_server_definition({.id = " "})),
            "invalid tool arguments: MCP server id must not be empty");
  EXPECT_TRUE(validate_server_definition(must(with_transport(R"({"kind":"http","endpoint":"http://[::1]:9/"})"))));
  EXPECT_EQ(
      error_text(validate_server_definition(must(with_transport(R"({"kind":"http","endpoint":"http://127.0.0.2"})")))),
      "MCP transport error: provider configuration error: non-loopback cloud endpoints must use https://");
}

TEST(ServerConfig, AutoAllowsOnlyWhatIsBothReadOnlyAndListed) {
  const McpServerConfig config{
      .read_only_allowlist = {"both", "listed", "writes"},
      .tool_policies = {
          {"both", ToolPolicy::ReadOnly}, {"declared", ToolPolicy::ReadOnly}, {"writes", ToolPolicy::SideEffecting}}};
  EXPECT_TRUE(config.is_auto_allowed("both"));
  for (const char* tool : {"Both", "listed", "declared", "writes"}) EXPECT_FALSE(config.is_auto_allowed(tool)) << tool;
}

}  // namespace
}  // namespace tq_mcp
