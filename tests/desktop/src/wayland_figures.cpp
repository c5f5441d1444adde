#include "tq_desktop_rig/wayland_figures.hpp"

#include "tq_base/environment.hpp"
#include "tq_base/process.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

constexpr const char* kWaylandVariable = "QUELVO_BENCH_ON_WAYLAND";

}  // namespace

bool measuring_on_wayland() { return tq_base::environment_variable(kWaylandVariable) == "1"; }

double wayland_figure(const std::string& benchmark) {
  const auto result = tq_base::run_process(
      {.program = TQ_AS_USER,
       .arguments = {tq_base::executable_path(), "--benchmark_filter=^" + benchmark + "/", "--benchmark_format=json"},
       .environment = {{kWaylandVariable, "1"}, {"QUELVO_BENCH_TABLE", std::nullopt}}},
      {.limit = tq_base::WaitLimit::within(std::chrono::minutes(10))});
  if (!result || !result->status.success()) {
    tq_test::abandon("the Wayland measurement failed: " + (result ? result->errors : result.error().cause.message()));
  }
  const auto figure = tq_test::json(result->output)["benchmarks"][0]["figure"].as_f64();
  if (!figure) tq_test::abandon("the Wayland measurement gave no figure: " + result->output);
  return *figure;
}

}  // namespace tq_desktop_rig
