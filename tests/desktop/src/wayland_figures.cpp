#include "tq_desktop_rig/wayland_figures.hpp"

#include <charconv>
#include <format>
#include <iostream>

#include "tq_base/environment.hpp"
#include "tq_base/process.hpp"
#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

constexpr const char* kWaylandVariable = "QUELVO_BENCH_ON_WAYLAND";
// The benchmark library prints too, so the answers carry a mark of their own.
constexpr std::string_view kReady = "wayland-runs ready", kFigure = "wayland-runs figure ";

tq_base::Command benchmark_on_wayland(const std::string& benchmark) {
  return {
      .program = TQ_AS_USER,
      .arguments = {tq_base::executable_path(), "--benchmark_filter=^" + benchmark + "/", "--benchmark_format=json"},
      .environment = {{kWaylandVariable, "1"}, {"QUELVO_BENCH_TABLE", std::nullopt}}};
}

/// The next line that starts with `mark`, without it.
std::string next_answer(tq_base::ChildProcess& child, std::string_view mark) {
  for (;;) {
    const std::string line = read_line(child);
    if (line.starts_with(mark)) return line.substr(mark.size());
  }
}

}  // namespace

bool measuring_on_wayland() { return tq_base::environment_variable(kWaylandVariable) == "1"; }

double wayland_figure(const std::string& benchmark) { return wayland_measurement(benchmark).figure; }

WaylandMeasurement wayland_measurement(const std::string& benchmark) {
  const auto result = tq_base::run_process(benchmark_on_wayland(benchmark),
                                           {.limit = tq_base::WaitLimit::within(std::chrono::minutes(10))});
  if (!result || !result->status.success()) {
    tq_test::abandon("the Wayland measurement failed: " + (result ? result->errors : result.error().cause.message()));
  }
  const auto printed = tq_test::json(result->output);
  const auto& row = printed["benchmarks"][0];
  const auto figure = row["figure"].as_f64();
  if (!figure) tq_test::abandon("the Wayland measurement gave no figure: " + result->output);
  return {*figure, row["reference"].as_f64().value_or(0)};
}

WaylandRuns::WaylandRuns(const std::string& benchmark) {
  tq_base::Command command = benchmark_on_wayland(benchmark);
  command.errors = tq_base::Redirect::Inherit;
  auto child = tq_base::ChildProcess::spawn(command);
  if (!child) tq_test::abandon("the Wayland measurement did not start: " + child.error().message());
  child_ = std::move(*child);
  next_answer(*child_, kReady);
}

WaylandRuns::~WaylandRuns() {
  // Let go of politely, the child takes its compositor's sockets away with it.
  child_->close_input();
  (void)child_->wait(tq_base::WaitLimit::within(std::chrono::seconds(60)));
}

double WaylandRuns::next() {
  tq_test::must(child_->write_input("run\n"));
  const std::string answer = next_answer(*child_, kFigure);
  double figure = 0;
  const auto [end, error] = std::from_chars(answer.data(), answer.data() + answer.size(), figure);
  if (error != std::errc() || end != answer.data() + answer.size()) {
    tq_test::abandon("the Wayland measurement gave no figure: " + answer);
  }
  return figure;
}

void answer_wayland_runs(const std::function<double()>& measure) {
  std::cout << kReady << std::endl;
  for (std::string request; std::getline(std::cin, request);) {
    std::cout << kFigure << std::format("{}", measure()) << std::endl;
  }
}

}  // namespace tq_desktop_rig
