#include "transport/sse_parser.hpp"

#include <gmock/gmock.h>

#include "tq_test/check.hpp"

namespace tq_mcp {
namespace {

McpResult<std::vector<std::string>> events_of(const std::vector<std::string_view>& chunks) {
  SseParser parser;
  std::vector<std::string> events;
  for (std::string_view chunk : chunks) {
    while (!chunk.empty()) {
      TQ_TRY(const auto event, parser.feed(chunk));
      if (event) events.push_back(*event);
    }
  }
  return events;
}

TEST(SseParser, GivesTheSameEventsWhereverTheStreamIsCut) {
  constexpr std::string_view kStream =
      ": comment\n\nevent: message\r\ndata: é1\r\ndata\r\ndata:  2\r\n\r\ndata:\ndata:x\n\ndata: unfinished\n";
  for (std::size_t cut = 0; cut <= kStream.size(); ++cut) {
    EXPECT_THAT(tq_test::must(events_of({kStream.substr(0, cut), kStream.substr(cut)})),
                testing::ElementsAre("é1\n 2", "\nx"))
        << cut;
  }
}

TEST(SseParser, LimitsEachEventAndNotTheStream) {
  const std::string largest = "data:" + std::string(8 * 1024 * 1024 - 5, 'x');
  EXPECT_EQ(tq_test::must(events_of({largest, "\n\n", largest, "\n\n"})).size(), 2u);
  EXPECT_EQ(events_of({largest, "\n:"}).error().message, "MCP server sent an event larger than 8 MiB");
}

}  // namespace
}  // namespace tq_mcp
