#include "tq_mcp/registry.hpp"

#include <gmock/gmock.h>

#include <format>

#include "scripted_server.hpp"

namespace tq_mcp {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using tq_base::Json;
using tq_test::error_text;
using tq_test::must;
using enum McpConnectionState;

/// Its hooks run inside an operation of the registry, where another thread might get in.
struct FakeConnector final : McpClientConnector {
  McpResult<std::vector<Tool>> list_tools(std::stop_token) override {
    if (meanwhile) std::exchange(meanwhile, {})();
    if (failure) return std::unexpected(*failure);
    return tools;
  }
  McpResult<CallToolResult> call_tool(std::string_view name, const Json& arguments, std::stop_token stop) override {
    events.push_back(std::format("{} {}", name, arguments.dump()));
    if (meanwhile) std::exchange(meanwhile, {})();
    if (stop.stop_requested()) return fail(McpError::Transport, "stopped");
    if (failure) return std::unexpected(*failure);
    return CallToolResult::of_text("ran", true);
  }
  void disconnect() override { events.push_back("disconnect"); }
  void retire() override { events.push_back("retire"); }

  std::vector<Tool> tools{
      {.name = "read"}, {.name = "write", .input_schema = tq_test::json(R"({"required":["n"]})")}, {.name = "peek"}};
  std::optional<McpError> failure;
  std::function<void()> meanwhile;
  std::vector<std::string> events;
};

struct Gate final : ApprovalGate {
  McpResult<void> on_approval_required(const PendingToolApproval&) override { return verdict; }
  McpResult<void> on_decision(tq_base::Uuid, bool) override {
    if (meanwhile) std::exchange(meanwhile, {})();
    return verdict;
  }

  McpResult<void> verdict;
  std::function<void()> meanwhile;
};

struct Registry : testing::Test {
  std::shared_ptr<FakeConnector> add(const std::string& id, bool enabled = true) {
    McpServerConfig config{
        .id = id,
        .transport = StdioTransport{"server"},
        .enabled = enabled,
        .read_only_allowlist = {"read"},
        .tool_policies = {
            {"read", ToolPolicy::ReadOnly}, {"write", ToolPolicy::SideEffecting}, {"peek", ToolPolicy::ReadOnly}}};
    if (id == "remote") config.transport = HttpTransport{must(tq_base::Url::parse("https://example.invalid/mcp"))};
    if (id == "loopback") config.transport = HttpTransport{must(tq_base::Url::parse("http://localhost:9/mcp"))};
    const auto connector = std::make_shared<FakeConnector>();
    must(registry.register_server_with_connector(config, connector));
    return connector;
  }
  auto read(const std::string& id) { return registry.invoke_tool(id, "read", Json::object()); }
  auto write(const std::string& id) { return registry.invoke_tool(id, "write", Json::object({{"n", 1}})); }
  tq_base::Uuid request(const std::string& id) {
    return std::get<McpToolInvocationOutcome::ApprovalRequired>(must(write(id)).status).request_id;
  }
  McpServerSnapshot snapshot(const std::string& id = {}) const {
    const auto snapshots = registry.server_snapshots();
    if (id.empty()) return snapshots.at(0);
    return *std::ranges::find(snapshots, id, [](const McpServerSnapshot& server) { return server.config.id; });
  }
  std::vector<std::string> audit() const {
    std::vector<std::string> lines;
    for (const auto& event : registry.audit_events()) {
      lines.push_back(std::format("{} {} {}", tq_base::enum_name(event.action), event.actor, event.metadata_summary));
    }
    return lines;
  }

  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  McpClientRegistry registry{{}, gate};
};

TEST_F(Registry, RunsAnAllowedToolAtOnceAndAnotherOnlyOnceApproved) {
  const auto server = add("a");
  EXPECT_EQ(tq_base::to_json(must(read("a"))).dump(),
            R"({"status":"executed","server":"a","tool":"read",)"
            R"("result":{"content":[{"type":"text","text":"ran"}],"isError":true}})");
  const auto denied = request("a"), approved = request("a");
  EXPECT_EQ(registry.pending_approvals().size(), 2u);
  EXPECT_THAT(server->events, ElementsAre("read {}"));

  // Declared read-only, but not listed.
  const auto peek = must(registry.invoke_tool("a", "peek", Json::object()));
  const auto* peeked = peek.approval_required();
  ASSERT_TRUE(peeked);
  EXPECT_EQ(audit().back(), "mcp_tool_requested a pending_approval request_id=" + peeked->request_id.to_string() +
                                " tool=peek policy=ReadOnly");
  must(registry.deny_request(peeked->request_id));

  must(registry.deny_request(denied));
  EXPECT_EQ(text_of(registry.approve_and_execute(approved)), "ran");
  for (const auto& used : {denied, approved}) {
    EXPECT_EQ(registry.approve_and_execute(used).error(),
              (McpError{McpError::NotFound, "no pending approval request '" + used.to_string() + "'"}));
  }
  EXPECT_THAT(server->events, ElementsAre("read {}", R"(write {"n":1})"));
  EXPECT_THAT(audit(), ElementsAre("mcp_tool_confirmed a auto_allowed_readonly tool=read",
                                   "mcp_tool_requested a pending_approval request_id=" + denied.to_string() +
                                       " tool=write policy=SideEffecting",
                                   testing::_, testing::_, testing::_,
                                   "mcp_tool_denied a denied request_id=" + denied.to_string() + " tool=write",
                                   "mcp_tool_confirmed a approved request_id=" + approved.to_string() + " tool=write"));
}

TEST_F(Registry, RefusesACallThatCannotRun) {
  add("a");
  add("off", false);
  EXPECT_EQ(error_text(read("b")), "server or tool not found: unknown MCP server 'b'");
  EXPECT_EQ(error_text(registry.remove_server("b")), "server or tool not found: unknown MCP server 'b'");
  EXPECT_EQ(error_text(read("off")), "MCP transport error: MCP server 'off' is disabled");
  EXPECT_EQ(registry.server_snapshots().at(1).state, Disabled);
  EXPECT_EQ(registry.invoke_tool("a", "x", {}).error().message, "tool 'x' not found on MCP server 'a'");
  EXPECT_EQ(registry.invoke_tool("a", "write", Json::object()).error().message, "missing required argument 'n'");
  gate->verdict = fail(McpError::Transport, "no window");
  EXPECT_EQ(write("a").error().message, "no window");
  EXPECT_THAT(registry.pending_approvals(), IsEmpty());
}

TEST_F(Registry, AFullQueueRefusesAndEvictsNothing) {
  add("a");
  for (int count = 0; count < 64; ++count) request("a");
  const auto waiting = registry.pending_approvals();
  EXPECT_TRUE(std::ranges::is_sorted(waiting, {}, &PendingToolApproval::created_at));
  EXPECT_EQ(error_text(write("a")),
            "tool call denied pending human confirmation: 64 tool requests are already waiting "
            "for approval; approve or deny some first");
  EXPECT_EQ(registry.pending_approvals(), waiting);
  EXPECT_TRUE(read("a"));
  must(registry.deny_request(waiting.front().request_id));
  EXPECT_TRUE(write("a"));
}

TEST_F(Registry, ShowsAServerAsFailedUntilADiscoverySucceeds) {
  const auto server = add("a");
  EXPECT_EQ(snapshot().state, NotConnected);
  must(registry.discover_tools("a"));

  server->failure = {McpError::Server, "bad arguments"};
  EXPECT_FALSE(read("a"));
  EXPECT_EQ(snapshot().state, Connected);
  EXPECT_TRUE(snapshot().tools.at(0).auto_allowed && snapshot().last_connected_at);

  server->failure = {McpError::Timeout, "slow"};
  EXPECT_FALSE(read("a"));
  server->failure.reset();
  EXPECT_TRUE(read("a"));
  EXPECT_EQ(snapshot().state, Failed);
  EXPECT_EQ(snapshot().last_error, "MCP request timed out: slow");
  EXPECT_THAT(snapshot().tools, IsEmpty());

  EXPECT_EQ(must(registry.reconnect("a")).at(1).policy, ToolPolicy::SideEffecting);
  EXPECT_EQ(server->events.back(), "disconnect");
  EXPECT_EQ(snapshot().state, Connected);

  server->failure = {McpError::Server, "no list"};
  EXPECT_FALSE(registry.discover_tools("a"));
  EXPECT_EQ(snapshot().state, Failed);
}

TEST_F(Registry, HollinModeCutsOffRemoteServersOnly) {
  const auto remote = add("remote"), local = add("stdio"), loopback = add("loopback");
  for (const char* id : {"remote", "loopback"}) must(registry.discover_tools(id));
  const auto cancelled = request("remote"), kept = request("stdio");
  registry.set_privacy_policy({.air_gapped_local_only = true});

  EXPECT_EQ(snapshot("remote").state, BlockedByHollinMode);
  EXPECT_THAT(snapshot("remote").tools, IsEmpty());
  EXPECT_EQ(snapshot("loopback").state, Connected);
  EXPECT_THAT(loopback->events, IsEmpty());
  EXPECT_EQ(audit().back(), "mcp_tool_denied remote cancelled request_id=" + cancelled.to_string() +
                                " tool=write reason=Hollin Mode switched on");
  EXPECT_EQ(registry.approve_and_execute(cancelled).error().kind, McpError::NotFound);
  EXPECT_EQ(read("remote").error().kind, McpError::NetworkPolicy);
  EXPECT_EQ(audit().back(), "air_gap_blocked_outbound remote hollin_mode_blocked remote MCP server");
  EXPECT_THAT(remote->events, ElementsAre("disconnect"));
  EXPECT_TRUE(registry.approve_and_execute(kept));
  EXPECT_EQ(local->events.size(), 1u);

  // On again, although it was on: what was queued since is cancelled too.
  registry.set_privacy_policy({});
  const auto queued_meanwhile = request("remote");
  registry.set_privacy_policy({.air_gapped_local_only = true});
  EXPECT_THAT(remote->events, ElementsAre("disconnect", "disconnect"));
  EXPECT_THAT(registry.pending_approvals(), IsEmpty());
  EXPECT_THAT(audit().back(), HasSubstr("cancelled request_id=" + queued_meanwhile.to_string()));
  registry.set_privacy_policy({.air_gapped_local_only = true});
  EXPECT_THAT(remote->events, ElementsAre("disconnect", "disconnect", "disconnect"));

  registry.set_privacy_policy({});
  EXPECT_EQ(snapshot("remote").state, NotConnected);
}

TEST_F(Registry, AnApprovalDoesNotOutliveWhatItWasGivenFor) {
  const auto server = add("remote");
  auto id = request("remote");
  server->tools[1].input_schema = Json::object();
  must(registry.discover_tools("remote"));
  EXPECT_EQ(registry.approve_and_execute(id).error().message,
            "tool 'write' on MCP server 'remote' changed or is no longer offered; request it again");

  id = request("remote");
  gate->meanwhile = [&] { registry.set_privacy_policy({.air_gapped_local_only = true}); };
  EXPECT_EQ(registry.approve_and_execute(id).error().kind, McpError::NetworkPolicy);
  registry.set_privacy_policy({});

  id = request("remote");
  gate->meanwhile = [&] { must(registry.remove_server("remote")); };
  EXPECT_EQ(error_text(registry.approve_and_execute(id)),
            "approval is no longer valid: MCP server 'remote' was removed or replaced before 'write' could run; it was "
            "not run");
  EXPECT_THAT(server->events, ElementsAre("disconnect", "retire"));
}

TEST_F(Registry, ReplacingAServerEndsItsCallsAndIgnoresItsLateNews) {
  const auto first = add("a");
  request("a");
  first->meanwhile = [&] { add("a"); };
  EXPECT_EQ(read("a").error().message,
            "MCP server 'a' was removed or replaced while 'read' was running; whether it completed is unknown");
  EXPECT_EQ(first->events.back(), "retire");
  EXPECT_THAT(registry.pending_approvals(), IsEmpty());
  EXPECT_THAT(audit().back(), HasSubstr("reason=server was registered again"));
  EXPECT_EQ(snapshot().state, NotConnected);

  add("a")->meanwhile = [&] { add("a"); };
  EXPECT_EQ(must(registry.discover_tools("a")).size(), 3u);
  EXPECT_EQ(snapshot().state, NotConnected);
  EXPECT_EQ(snapshot().generation, 4u);
}

}  // namespace
}  // namespace tq_mcp
