#include "harness.hpp"

#include <format>

#include "tq_base/environment.hpp"
#include "tq_test/check.hpp"

namespace tq_faults {
namespace {

constexpr const char* kRerunVariable = "TQ_TEST_RERUN";

}  // namespace

int extent(int short_form, int long_form) {
  return tq_base::environment_variable("QUELVO_LONG_TESTS") ? long_form : short_form;
}

tq_base::RunOutput rerun_under(tq_base::Command wrapper) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  wrapper.arguments.push_back(tq_base::executable_path());
  wrapper.arguments.push_back(std::format("--gtest_filter={}.{}", test->test_suite_name(), test->name()));
  wrapper.environment[kRerunVariable] = "1";
  auto ran = tq_test::must(tq_base::run_process(wrapper, {.kept_error_bytes = 64 << 20}));
  EXPECT_TRUE(ran.status.success()) << ran.status.to_string() << '\n' << ran.output << ran.errors;
  return ran;
}

bool is_rerun() { return tq_base::environment_variable(kRerunVariable).has_value(); }

tq_base::Command tracer(std::vector<std::string> options) {
  options.insert(options.begin(), {"-f", "-qq"});
  // The leak checker traces its own process, which it cannot do under another tracer.
  return {"strace", std::move(options), {{"ASAN_OPTIONS", "detect_leaks=0"}}};
}

tq_base::Command without_network(tq_base::Command inner) {
  inner.arguments.insert(
      inner.arguments.begin(),
      {"-rn", "sh", "-c", R"(PATH=$PATH:/usr/sbin ip link set lo up && exec "$@")", "sh", inner.program});
  inner.program = "unshare";
  return inner;
}

}  // namespace tq_faults
