#include "protocol/session.hpp"

#include <fcntl.h>

#include <latch>

#include "fixture.hpp"
#include "tq_base/strings.hpp"

namespace tq_mcp {
namespace {

/// Its tool "wait" lasts until it is released; any other throws.
struct SlowHandler : ServerHandler {
  ServerInfo get_info() const override { return {}; }
  std::vector<Tool> list_tools() const override { return {}; }
  std::vector<Resource> resource_descriptors() const override { return {}; }
  RpcResult<ResourceText> read_resource(std::string_view) const override { return {}; }
  RpcResult<CallToolResult> call_tool(std::string_view name, const Json&, std::stop_token) const override {
    if (name != "wait") throw std::runtime_error("broken");
    released.wait();
    return {};
  }

  std::latch released{1};
};

TEST(ServerSession, ASlowRequestHoldsUpNoOtherAndACancelledOneGetsNoAnswer) {
  const tq_test::TempDir dir;
  const auto written = [&] { return must(tq_base::read_file(dir / "out")); };
  SlowHandler handler;
  {
    ServerSession session(handler, must(tq_base::FileDescriptor::open(dir / "out", O_WRONLY | O_CREAT)));
    session.receive(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    session.receive(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"wait"}})");
    session.receive(R"({"jsonrpc":"2.0","id":"1","method":"tools/call","params":{"name":"wait"}})");
    session.receive(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"throw"}})");
    EXPECT_TRUE(tq_test::eventually([&] { return written().contains("broken"); }));
    session.receive(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})");
    handler.released.count_down();
  }
  const std::string output = written();
  EXPECT_THAT(tq_base::split_lines(output),
              ElementsAre(StartsWith(R"({"id":0,)"), HasSubstr("-32603"), StartsWith(R"({"id":"1",)")));
}

}  // namespace
}  // namespace tq_mcp
