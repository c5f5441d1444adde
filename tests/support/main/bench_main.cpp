#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <format>
#include <fstream>
#include <utility>
#include <vector>

#include "tq_base/environment.hpp"
#include "tq_base/log.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_test {
namespace {

std::string verdict_of(const Measurement& measured) {
  const auto [kind, limit] = measured.target;
  const double figure = measured.figure, reference = measured.reference.value_or(0);
  const auto verdict = [](const std::string& target, bool met) { return target + (met ? "" : "  MISSED"); };
  switch (kind) {
    case Target::Kind::AtMost: return verdict(std::format("<= {} {}", limit, measured.unit), figure <= limit);
    case Target::Kind::AtLeast: return verdict(std::format(">= {} {}", limit, measured.unit), figure >= limit);
    case Target::Kind::TimesReference:
      return verdict(std::format("<= {} x reference", limit), figure <= limit * reference);
    case Target::Kind::BeyondReference:
      return verdict(std::format("<= reference + {} {}", limit, measured.unit), figure <= reference + limit);
  }
  std::unreachable();
}

void add_to_table(const Measurement& measured) {
  const auto table = tq_base::environment_variable("QUELVO_BENCH_TABLE");
  if (!table) return;
  const auto amount = [&](double value) { return std::format("{:.{}f} {}", value, value < 10 ? 2 : 1, measured.unit); };
  const auto& reference = measured.reference;
  std::ofstream(*table, std::ios::app) << std::format(
      "{:<66} {:>16} {:>16} {:>6}  {}\n", measured.what, amount(measured.figure), reference ? amount(*reference) : "",
      reference ? std::format("{:.2f}", measured.figure / *reference) : "", verdict_of(measured));
}

}  // namespace

double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  while (runs-- > 0) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

bool register_benchmark(const char* name, Measurement (*measure)()) {
  benchmark::RegisterBenchmark(name,
                               [measure](benchmark::State& state) {
                                 Measurement measured;
                                 while (state.KeepRunning()) measured = measure();
                                 state.counters["figure"] = measured.figure;
                                 if (measured.reference) state.counters["reference"] = *measured.reference;
                                 state.SetLabel(verdict_of(measured));
                                 add_to_table(measured);
                               })
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  return true;
}

}  // namespace tq_test

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tq_base::log::init(tq_base::log::Level::Error);
  const auto home = tq_test::isolate_from_user();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
