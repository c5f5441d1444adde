#include <gmock/gmock.h>
#include <malloc.h>

#include <charconv>
#include <format>
#include <functional>

#include "scripted_server.hpp"
#include "tq_base/files.hpp"
#include "tq_test/loopback_server.hpp"
#include "transport/http_connector.hpp"
#include "transport/messages.hpp"

namespace tq_mcp {
namespace {

using tq_test::LoopbackServer;
using tq_test::must;
using tq_test::WireReply;
using tq_test::WireRequest;

/// A server that answers the first tool call, whose id is 2 on every transport, with `reply`.
struct Served {
  std::shared_ptr<void> server;
  std::shared_ptr<McpClientConnector> connector;
};

struct Transport {
  std::string_view name;
  /// How the client names one message of it in an error.
  std::string_view message;
  std::function<Served(const std::string& reply)> serve;
};

Served child_process(const std::string& reply) {
  struct Child {
    tq_test::TempDir folder;
    std::unique_ptr<ScriptedServer> server;
  };
  auto child = std::make_shared<Child>();
  const std::string file = child->folder.write("reply", reply + '\n').string();
  child->server = std::make_unique<ScriptedServer>("handshake; next; cat '" + file + "'; next");
  return {child, child->server->connector()};
}

std::function<Served(const std::string& reply)> loopback(std::string content_type, std::string before,
                                                         std::string after) {
  return [=](const std::string& reply) {
    const WireReply call_reply{.body = before + reply + after, .content_type = content_type};
    auto server = std::make_shared<LoopbackServer>([=](const WireRequest& request) {
      if (request.body.contains("tools/call")) return call_reply;
      if (!request.body.contains(R"("initialize")")) return WireReply{.status = 202};
      return WireReply{.body = R"({"id":1,"result":{"protocolVersion":"2025-11-25"}})"};
    });
    return Served{server, must(HttpMcpConnector::create({server->url()}, std::make_shared<SharedPolicy>(),
                                                        ScriptedServer::kPatient))};
  };
}

std::size_t status_bytes(std::string_view field) {
  const std::string status = must(tq_base::read_file("/proc/self/status"));
  const std::size_t at = status.find(field);
  if (at == std::string::npos) tq_test::abandon(std::format("no {} in {}", field, status));
  std::size_t kibibytes = 0;
  const char* digits = status.data() + status.find_first_of("0123456789", at);
  std::from_chars(digits, status.data() + status.size(), kibibytes);
  return kibibytes << 10;
}

/// Runs `work`, and gives how far this process's memory rose at most above what it held before.
std::size_t memory_rise(const std::function<void()>& work) {
  // Memory that was freed but kept would hide a rise.
  ::malloc_trim(0);
  if (!tq_base::write_file("/proc/self/clear_refs", "5")) tq_test::abandon("the peak of memory can't be reset");
  const std::size_t before = status_bytes("VmRSS:");
  work();
  const std::size_t peak = status_bytes("VmHWM:");
  return peak > before ? peak - before : 0;
}

/// A tool call's result: `texts` items of `text`, in a message of 9 + 5 × `texts` values.
std::string result_of_texts(std::size_t texts, std::string_view text) {
  std::string items;
  for (std::size_t added = 0; added < texts; ++added) {
    items += std::format(R"({}{{"type":"text","text":"{}"}})", added == 0 ? "" : ",", text);
  }
  return R"({"jsonrpc":"2.0","id":2,"result":{"content":[)" + items + "]}}";
}

// 8 MiB of text as dense as `0,` built a tree of several hundred MiB, so each transport stops reading at a count of
// values. A real result as long, and with as many values as the bound allows, passes whole.
TEST(MessageBounds, EachTransportRefusesAMessageOfTooManyValuesAndPassesALargeRealOne) {
  const std::string text(120, 'a');
  const std::size_t texts_at_bound = (kMaxMessageValues - 9) / 5;
  ASSERT_EQ(9 + 5 * texts_at_bound, kMaxMessageValues);
  const std::string at_bound = result_of_texts(texts_at_bound, text);
  const std::string one_text_more = result_of_texts(texts_at_bound + 1, text);
  std::string dense = R"({"jsonrpc":"2.0","id":2,"result":{"content":[0)";
  while (dense.size() < kMaxMessageBytes - 100) dense += ",0";
  dense += "]}}";
  ASSERT_LT(one_text_more.size(), kMaxMessageBytes - 100);

  const Transport transports[] = {
      {"standard streams", "a message", child_process},
      {"JSON body", "a reply", loopback("application/json", "", "")},
      {"event stream", "an event", loopback("text/event-stream", "data: ", "\n\n")},
  };
  for (const auto& [name, message, serve] : transports) {
    const std::string refused =
        std::format("MCP transport error: MCP server sent {} of more than 262144 JSON values", message);
    EXPECT_EQ(call(*serve(at_bound).connector), text) << name;
    EXPECT_THAT(call(*serve(one_text_more).connector), testing::StartsWith(refused)) << name;

    const Served served = serve(dense);
    const std::size_t rise = memory_rise([&] { EXPECT_THAT(call(*served.connector), testing::StartsWith(refused)); });
    // The reply's copies on both sides and a tree at the bound take some 60 MiB; without the bound, 370 MiB.
    EXPECT_LT(rise, 128u << 20) << name;
  }
}

}  // namespace
}  // namespace tq_mcp
