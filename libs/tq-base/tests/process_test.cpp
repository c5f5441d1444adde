#include "tq_base/process.hpp"

#include <sys/resource.h>

#include <format>
#include <thread>

#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"

namespace tq_base {
namespace {

using namespace std::chrono_literals;
using tq_test::must;

Command shell(std::string script) { return {.program = "sh", .arguments = {"-c", std::move(script)}}; }

bool has_ended(std::string_view pid) {
  const auto status = read_file(std::format("/proc/{}/status", trim(pid)));
  return !status || status->contains("zombie");
}

TEST(RunProcess, MovesMoreThanAPipeHoldsOnAllThreeStreams) {
  const std::string input(1'000'000, 'x');
  const auto ran =
      must(run_process(shell("head -c 300000 /dev/zero >&2; cat; exit 3"), {.input = input, .kept_error_bytes = 10}));
  EXPECT_TRUE(ran.output == input);
  EXPECT_EQ(ran.errors.size(), 10u);
  EXPECT_EQ(ran.status.to_string(), "exit status: 3");
}

TEST(RunProcess, SurvivesAProgramThatIgnoresItsInput) {
  Command command = shell("exec <&-; echo \"$GIVEN ${HOME-none}\"; kill $$");
  command.environment = {{"GIVEN", "a b"}, {"HOME", std::nullopt}};
  const std::string input(1'000'000, 'x');
  const auto ran = must(run_process(command, {.input = input}));
  EXPECT_EQ(ran.output, "a b none\n");
  EXPECT_EQ(ran.status.to_string(), "signal: 15 (SIGTERM)");
}

TEST(RunProcess, SaysWhyItGaveUp) {
  using enum RunError::Kind;
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(run_process({.program = "no-such-program"}).error().kind, NotStarted);
  EXPECT_EQ(run_process(shell(std::string("true\0;", 6))).error().kind, NotStarted);
  EXPECT_EQ(run_process(shell("sleep 600"), {.limit = WaitLimit::within(10ms)}).error().kind, TimedOut);
  EXPECT_EQ(run_process(shell("sleep 600"), {.limit = {.stop = stop.get_token()}}).error().kind, Cancelled);
  EXPECT_EQ(run_process({.program = "yes"}, {.max_output_bytes = 1000}).error().kind, OutputTooLarge);
}

TEST(RunProcess, FailsWhenAStreamCannotBeReadToItsEnd) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the checks of the sanitizer build need descriptors of their own";
#endif
  rlimit descriptors{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &descriptors), 0);
  // Once the run is under way no descriptors are allowed, so that each further wait on a pipe fails.
  const auto ran = run_process(shell("read go; prlimit --pid $PPID --nofile=0: && echo half"), {.input = "go\n"});
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &descriptors), 0);
  ASSERT_FALSE(ran) << ran->errors;
  EXPECT_EQ(ran.error().cause, std::errc::invalid_argument);
}

TEST(RunProcess, LeavesNoDescendantBehind) {
  const auto ran = must(run_process(shell("sleep 600 & echo $!")));
  ASSERT_FALSE(is_blank(ran.output));
  EXPECT_TRUE(tq_test::eventually([&] { return has_ended(ran.output); }));
}

TEST(ChildProcess, AStopWakesABlockedReader) {
  const auto child = must(ChildProcess::spawn({.program = "cat"}));
  const std::jthread reader([&](const std::stop_token& stop) {
    char buffer[1];
    EXPECT_EQ(child->read_output(buffer, {.stop = stop}).error(), std::errc::operation_canceled);
  });
}

}  // namespace
}  // namespace tq_base
