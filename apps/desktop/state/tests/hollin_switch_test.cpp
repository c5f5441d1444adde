// Switching Hollin Mode on ends each kind of request that leaves the machine while it is under way, and the reply of
// one that ends after the switch is not used.

#include <gmock/gmock.h>

#include <csignal>
#include <future>

#include "testing/outbound_requests.hpp"
#include "tq_test/loopback_server.hpp"
#include "tq_test/mute_listener.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using tq_test::must;

/// Far beyond what the switch needs, and short of each request's own limits, which would end it too.
constexpr auto kWellWithin = 5s;

using Request = std::string (OutboundRequests::*)(const tq_base::Url&);
constexpr std::pair<const char*, Request> kRequests[] = {
    {"a cloud model's rewrite", &OutboundRequests::rewrite},
    {"a cloud transcription", &OutboundRequests::transcribe},
    {"a model download", &OutboundRequests::download},
};

struct HollinSwitchTest : testing::Test {
  static void expect_refused(const std::string& told) { EXPECT_THAT(told, HasSubstr("Hollin Mode")); }

  CoreRig rig;
  OutboundRequests requests{rig};
};

TEST_F(HollinSwitchTest, EndsEachRequestToAServiceThatHangs) {
  for (const auto& [kind, request] : kRequests) {
    const tq_test::MuteListener hanging;
    auto told = std::async(std::launch::async, [&] { return (requests.*request)(hanging.url()); });
    ASSERT_TRUE(hanging.wait_for_request()) << kind;
    requests.switch_hollin_mode_on();
    EXPECT_TRUE(hanging.wait_until_all_closed(kWellWithin)) << kind;
    ASSERT_EQ(told.wait_for(kWellWithin), std::future_status::ready) << kind;
    expect_refused(told.get());
    requests.switch_hollin_mode_off();
  }
}

TEST_F(HollinSwitchTest, UsesNoReplyThatCameAfterTheSwitch) {
  for (const auto& [kind, request] : kRequests) {
    const tq_test::LoopbackServer late([&](const tq_test::WireRequest&) {
      requests.switch_hollin_mode_on();
      return tq_test::WireReply{.body = request == &OutboundRequests::download
                                            ? std::string(OutboundRequests::kWeights)
                                            : R"({"choices": [{"message": {"content": "Late"}}],
                                                 "results": {"channels": [{"alternatives": [{"transcript": "Late"}]}]}})"};
    });
    expect_refused((requests.*request)(late.url("/v1")));
    requests.switch_hollin_mode_off();
  }
}

TEST_F(HollinSwitchTest, EndsACommandLineAssistantAndUsesNoAnswerThatItGaveAfterTheSwitch) {
  const std::string started = "echo $$ > \"$0.pid.new\"; mv \"$0.pid.new\" \"$0.pid\"; ";
  const auto pid_file = requests.folder / "claude.pid";
  const auto wait_until_started = [&] {
    return tq_test::eventually([&] { return std::filesystem::exists(pid_file); });
  };
  {
    auto told = std::async(std::launch::async, [&] { return requests.ask_the_assistant(started + "exec sleep 1000"); });
    ASSERT_TRUE(wait_until_started());
    const pid_t assistant = std::stoi(must(tq_base::read_file(pid_file)));
    requests.switch_hollin_mode_on();
    ASSERT_EQ(told.wait_for(kWellWithin), std::future_status::ready);
    expect_refused(told.get());
    EXPECT_NE(::kill(assistant, 0), 0);
  }
  requests.switch_hollin_mode_off();
  std::filesystem::remove(pid_file);
  {
    auto told = std::async(std::launch::async, [&] {
      return requests.ask_the_assistant(started + "printf Late; while [ ! -e \"$0.go\" ]; do sleep 0.01; done");
    });
    ASSERT_TRUE(wait_until_started());
    requests.switch_hollin_mode_on();
    requests.folder.write("claude.go", "");
    expect_refused(told.get());
  }
}

}  // namespace
}  // namespace tq_desktop
