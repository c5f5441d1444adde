#include <format>

#include "harness.hpp"
#include "tour.hpp"
#include "tq_base/strings.hpp"

namespace tq_faults {
namespace {

using testing::Contains;
using testing::HasSubstr;

/// A name server may well listen on loopback, or on a socket in the file system.
bool is_name_look_up(std::string_view call) { return call.contains("htons(53)") || call.contains("systemd/resolve"); }

bool leaves_the_machine(std::string_view call) {
  const bool is_loopback = call.contains(R"(inet_addr("127.)") || call.contains(R"("::1")");
  return is_name_look_up(call) || (call.contains("sa_family=AF_INET") && !is_loopback);
}

/// The system calls with which this test, run again, tries to reach another machine. Its children's count too.
std::vector<std::string> traced_attempts() {
  const tq_test::TempDir folder;
  rerun_under(without_network(
      tracer({"--seccomp-bpf", "--trace=connect,sendto,sendmsg,sendmmsg", "-s0", "-o", folder / "trace"})));
  const std::string trace = tq_test::must(tq_base::read_file(folder / "trace"));
  EXPECT_THAT(trace, HasSubstr("127.0.0.1"));
  std::vector<std::string> attempts;
  for (const std::string_view call : tq_base::split_lines(trace)) {
    if (leaves_the_machine(call)) attempts.emplace_back(call);
  }
  return attempts;
}

using HollinMode = Tour;

TEST_F(HollinMode, NothingIsTriedBeyondLoopback) {
  if (is_rerun()) return take_tour(/*hollin_mode=*/true);
  EXPECT_THAT(traced_attempts(), testing::IsEmpty());
}

TEST_F(HollinMode, SwitchedOffTheSameTraceCatchesEveryWayOut) {
  if (is_rerun()) return take_tour(/*hollin_mode=*/false);
  const auto attempts = traced_attempts();
  EXPECT_THAT(attempts, Contains(testing::Truly(is_name_look_up)));
  for (int number = 1; number <= kFarAddresses; ++number)
    EXPECT_THAT(attempts, Contains(HasSubstr(std::format("\"{}\"", far_address(number)))));
}

}  // namespace
}  // namespace tq_faults
