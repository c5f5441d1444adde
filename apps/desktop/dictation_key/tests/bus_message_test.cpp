#include "tq_dictation_key/bus_message.hpp"

#include <gtest/gtest.h>

namespace tq_dictation_key {
namespace {

TEST(BusMessage, ReadsBackWhatItWritesAndRefusesEveryPartOfIt) {
  const std::string message =
      activation_message(7, "app.quelvo.desktop", "/app/quelvo/desktop", "dictation", "press 1");
  ASSERT_EQ(message.size() % 8, 0U);
  ASSERT_EQ(message_size(message), message.size());
  const auto read = parse_message(message);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->type, MessageType::MethodCall);
  // Its body begins with the action's name.
  EXPECT_EQ(read->text, "dictation");
  for (std::size_t size = 0; size < message.size(); ++size)
    EXPECT_FALSE(parse_message(std::string_view(message).substr(0, size))) << size;
}

TEST(BusMessage, RefusesWhatIsNoMessage) {
  std::string message = hello_message(1);
  ASSERT_TRUE(parse_message(message));
  for (const auto& [at, byte] : {std::pair{0, 'x'}, {3, '\2'}}) {
    std::string changed = message;
    changed[at] = byte;
    EXPECT_FALSE(message_size(changed)) << at;
    EXPECT_FALSE(parse_message(changed)) << at;
  }
  // A header field's length that runs past the end.
  message[12] = '\xff';
  EXPECT_FALSE(parse_message(message));
}

}  // namespace
}  // namespace tq_dictation_key
