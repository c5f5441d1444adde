#include "protocol/session.hpp"

#include <fcntl.h>

#include <latch>

#include "fixture.hpp"
#include "tq_base/strings.hpp"
#include "tq_mcp/server/memory_store.hpp"
#include "tq_mcp/server/service.hpp"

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

/// The dictionary in memory, whose adds wait until they are released. Everything else is found at once.
struct HeldStore final : McpServerStore {
  McpResult<std::vector<NotetakerSession>> list_notes() const override { return {}; }
  McpResult<std::vector<DictionaryEntry>> list_dictionary() const override { return dictionary.list_dictionary(); }
  McpResult<DictionaryEntry> add_dictionary_term(DictionaryEntry entry, const std::stop_token& stop) override {
    ++adding;
    adding.notify_all();
    released.wait();
    return dictionary.add_dictionary_term(std::move(entry), stop);
  }
  McpResult<std::vector<Snippet>> list_snippets() const override { return {}; }
  McpResult<std::vector<DictationRecord>> list_recent_history(std::size_t) const override { return {}; }
  McpResult<std::vector<RagCitation>> search_notes(const RagQuery&, const std::stop_token&) const override {
    return {};
  }

  InMemoryMcpStore dictionary;
  std::atomic<int> adding = 0;
  std::latch released{1};
};

/// A session of the service over a held store, that writes to a file.
struct HeldSession : testing::Test {
  static std::string add(int id, std::string_view term) {
    return std::format(
        R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"add_dictionary_term",)"
        R"("arguments":{{"term":"{}"}},"_meta":{{"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
        R"("io.modelcontextprotocol/clientCapabilities":{{}}}}}}}})",
        id, term);
  }
  std::vector<std::string> written() const {
    const std::string text = must(tq_base::read_file(dir / "out"));
    std::vector<std::string> lines;
    for (const std::string_view line : tq_base::split_lines(text)) lines.emplace_back(line);
    return lines;
  }
  void wait_until_adding(int count) {
    for (int now = store->adding; now < count; now = store->adding) store->adding.wait(now);
  }

  const tq_test::TempDir dir;
  const std::shared_ptr<HeldStore> store = std::make_shared<HeldStore>();
  const TarnwickMcpService service{store, false};
  std::optional<ServerSession> session{std::in_place, service,
                                       must(tq_base::FileDescriptor::open(dir / "out", O_WRONLY | O_CREAT))};
};

TEST_F(HeldSession, AWriteThatIsCancelledOrAbandonedStoresNothing) {
  session->receive(add(1, "cancelled"));
  wait_until_adding(1);
  session->receive(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})");
  for (int id = 2; id < 8; ++id) session->receive(add(id, std::format("abandoned{}", id)));
  wait_until_adding(4);
  // The input ends: what runs is stopped, and what waits starts stopped.
  session->abandon();
  store->released.count_down();
  session.reset();
  EXPECT_THAT(must(store->dictionary.list_dictionary()), IsEmpty());
  EXPECT_EQ(store->adding, 4);
  const auto lines = written();
  ASSERT_THAT(lines, SizeIs(6));
  for (const std::string& line : lines) EXPECT_THAT(line, Not(HasSubstr(R"("id":1,)")));
  for (const std::string& line : lines) EXPECT_THAT(line, HasSubstr("nothing was stored"));
}

// A cancelled request that no worker has reached yet still holds its whole message: were it let out of the count, a
// client that cancels what it sends could make the server hold without bound.
TEST_F(HeldSession, ACancelledRequestCountsAgainstTheLimitUntilAWorkerLetsGoOfIt) {
  for (int id = 0; id < 4; ++id) session->receive(add(id, "Ada"));
  wait_until_adding(4);
  const std::string quarter(ServerSession::kMaxWaitingBytes / 4, 'a');
  for (int id = 10; id < 20; ++id) {
    session->receive(add(id, quarter));
    session->receive(
        std::format(R"({{"jsonrpc":"2.0","method":"notifications/cancelled","params":{{"requestId":{}}}}})", id));
  }
  const auto while_held = written();
  store->released.count_down();
  session.reset();
  // Three quarters fit beside the four that run.
  ASSERT_THAT(while_held, SizeIs(7));
  for (std::size_t line = 0; line < while_held.size(); ++line) {
    EXPECT_THAT(while_held[line], HasSubstr(std::format(R"("id":{},)", 13 + line)));
    EXPECT_THAT(while_held[line], HasSubstr("the server is busy"));
  }
  const auto lines = written();
  EXPECT_THAT(lines, SizeIs(11));
  for (int id = 10; id < 13; ++id)
    EXPECT_THAT(lines, Not(testing::Contains(HasSubstr(std::format(R"("id":{},)", id)))));
}

TEST_F(HeldSession, ARequestPastTheLimitOfThoseWaitingIsAnsweredAtOnce) {
  const std::size_t limit = ServerSession::kMaxWaitingRequests;
  session->receive(add(0, "Ada"));
  session->receive(add(1, std::string(ServerSession::kMaxWaitingBytes - add(0, "").size(), 'a')));
  for (std::size_t id = 2; id <= limit + 1; ++id) session->receive(add(static_cast<int>(id), "Ada"));
  const bool answered_at_once = tq_test::eventually([&] { return written().size() == 2; });
  const auto early = written();
  store->released.count_down();
  session.reset();
  ASSERT_TRUE(answered_at_once);
  EXPECT_THAT(early, ElementsAre(testing::AllOf(HasSubstr("the server is busy"), HasSubstr(R"("id":1,)")),
                                 testing::AllOf(HasSubstr("the server is busy"),
                                                HasSubstr(std::format(R"("id":{},)", limit + 1)))));
  const auto lines = written();
  ASSERT_THAT(lines, SizeIs(limit + 2));
  EXPECT_THAT(lines, testing::Contains(HasSubstr(R"(\"term\": \"Ada\")")).Times(limit));
  EXPECT_THAT(must(store->dictionary.list_dictionary()), SizeIs(1));
}

}  // namespace
}  // namespace tq_mcp
