#include "tq_base/channel.hpp"

#include <thread>

#include "tq_test/check.hpp"

namespace tq_base {
namespace {

TEST(Channel, CarriesEverythingInOrderThroughANarrowQueue) {
  Channel<int> channel(2);
  const std::jthread sender([&] {
    for (int item = 0; item < 1000; ++item) channel.send(int{item});
    channel.close();
  });
  int expected = 0;
  while (const auto item = channel.receive()) EXPECT_EQ(*item, expected++);
  EXPECT_EQ(expected, 1000);
}

TEST(Channel, AStoppedSenderKeepsItsItem) {
  Channel<std::string> channel(1);
  ASSERT_TRUE(channel.try_send("first"));
  const std::jthread sender([&](const std::stop_token& stop) {
    std::string item = "second";
    EXPECT_FALSE(channel.send(std::move(item), stop));
    EXPECT_EQ(item, "second");  // NOLINT(bugprone-use-after-move)
  });
}

}  // namespace
}  // namespace tq_base
