#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "scripted_server.hpp"
#include "tq_mcp/registry.hpp"

namespace tq_mcp {
namespace {

using tq_test::must;

constexpr const char* kServer = R"(
  handshake
  while next; do
    case $line in
      *tools/list*) reply '"result":{"tools":[{"name":"write","inputSchema":{}}]}' ;;
      *tools/call*) say ran ;;
    esac
  done)";

/// Each action begins after a head start of its own, so that the rounds see different winners.
void run_together(const std::vector<std::function<void()>>& actions) {
  std::latch ready(std::ssize(actions));
  std::vector<std::jthread> threads;
  for (const auto& action : actions) {
    threads.emplace_back([&, delay = std::chrono::microseconds(tq_base::Uuid::random().bytes[0])] {
      ready.arrive_and_wait();
      std::this_thread::sleep_for(delay);
      action();
    });
  }
}

void race_once() {
  const ScriptedServer server(kServer);
  const auto calls_received = [&] {
    return std::ranges::count_if(server.received(),
                                 [](const std::string& line) { return line.contains("tools/call"); });
  };
  McpClientRegistry registry({});
  const HttpTransport remote{must(tq_base::Url::parse("https://example.invalid/"))};
  must(registry.register_server_with_connector({.id = "a", .transport = remote}, server.connector()));
  must(registry.invoke_tool("a", "write", tq_base::Json::object()));
  const tq_base::Uuid id = registry.pending_approvals().at(0).request_id;

  std::atomic<int> successes = 0;
  std::ptrdiff_t calls_when_removed = 0;
  const auto approve = [&] { successes += registry.approve_and_execute(id).has_value(); };
  run_together({approve, approve, [&] { static_cast<void>(registry.deny_request(id)); },
                [&] { registry.set_privacy_policy({.air_gapped_local_only = true}); },
                [&] {
                  EXPECT_TRUE(registry.remove_server("a"));
                  calls_when_removed = calls_received();
                }});

  const auto audited = [&](tq_types::AuditAction action) {
    return std::ranges::count(registry.audit_events(), action, &tq_types::AuditEvent::action);
  };
  const auto confirmations = audited(tq_types::AuditAction::McpToolConfirmed);
  EXPECT_LE(confirmations + audited(tq_types::AuditAction::McpToolDenied), 1);
  EXPECT_LE(calls_received(), confirmations);
  EXPECT_LE(successes, calls_received());
  EXPECT_EQ(calls_received(), calls_when_removed);
  EXPECT_TRUE(registry.pending_approvals().empty());
  EXPECT_FALSE(server.is_running());
}

TEST(Race, HollinModeRemovalAndDecisionsNeverRunACallTwiceOrAfterItsEnd) {
  for (int round = 0; round < 200 && !HasFailure(); ++round) race_once();
}

}  // namespace
}  // namespace tq_mcp
