#include <algorithm>
#include <format>

#include "tq_mcp/registry.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"
#include "tq_test/everything_server.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_mcp {
namespace {

using tq_test::must;

constexpr int kCalls = 200;
constexpr int kRounds = 21;

std::unique_ptr<tq_base::ChildProcess> start_reference_client(const tq_base::Command& server) {
  tq_base::Command client{
      .program = "node",
      .arguments = {tq_test::checkout_path() / "libs/tq-mcp/bench/reference_client.mjs", server.program},
      .errors = tq_base::Redirect::Inherit};
  client.arguments.append_range(server.arguments);
  return must(tq_base::ChildProcess::spawn(client));
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

TQ_BENCHMARK(McpToolCall) {
  const tq_base::Command server = tq_test::everything_server_command();
  McpClientRegistry registry({});
  must(registry.register_server({.id = "all",
                                 .transport = StdioTransport{server.program, server.arguments},
                                 .read_only_allowlist = {"echo"},
                                 .tool_policies = {{"echo", ToolPolicy::ReadOnly}}}));
  const auto arguments = tq_base::Json::object({{"message", "hello"}});
  const auto our_calls = [&] {
    for (int call = 0; call < kCalls; ++call) must(registry.invoke_tool("all", "echo", arguments));
  };

  const auto reference = start_reference_client(server);
  const auto reference_calls = [&] {
    must(reference->write_input(std::format("{}\n", kCalls)));
    char line_end = 0;
    if (must(reference->read_output({&line_end, 1})) == 0) tq_test::abandon("the reference client ended");
  };

  // In turns, so that warming up and the machine's load fall on both alike.
  std::vector<double> ours, theirs;
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(tq_test::median_ms(1, our_calls));
    theirs.push_back(tq_test::median_ms(1, reference_calls));
  }
  return {.what = std::format("MCP tool call over standard streams, {} calls", kCalls),
          .figure = median(ours),
          .reference = median(theirs),
          .target = tq_test::at_most_times_reference(1)};
}

}  // namespace
}  // namespace tq_mcp
