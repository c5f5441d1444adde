#pragma once

#include <functional>
#include <optional>
#include <string>

/// Declares a benchmark: a function that measures, and answers with its row of the table that `./dev bench` prints.
///
///     TQ_BENCHMARK(HistorySearch) {
///       return {.what = "History search, 100,000 dictations", .figure = median_ms(9, search),
///               .reference = median_ms(9, plain_sql), .target = at_most_times_reference(1.3)};
///     }
#define TQ_BENCHMARK(Name)                                                           \
  tq_test::Measurement measure_##Name();                                             \
  const bool registered_##Name = tq_test::register_benchmark(#Name, measure_##Name); \
  tq_test::Measurement measure_##Name()

namespace tq_test {

struct Target {
  enum class Kind { AtMost, AtLeast, TimesReference, BeyondReference };
  Kind kind;
  double limit;
};

inline Target at_most(double limit) { return {Target::Kind::AtMost, limit}; }
inline Target at_least(double limit) { return {Target::Kind::AtLeast, limit}; }
inline Target at_most_times_reference(double factor) { return {Target::Kind::TimesReference, factor}; }
inline Target at_most_beyond_reference(double margin) { return {Target::Kind::BeyondReference, margin}; }

struct Measurement {
  std::string what;
  double figure = 0;
  std::optional<double> reference;
  std::string unit = "ms";
  Target target;
};

/// The median wall time of `runs` calls.
double median_ms(int runs, const std::function<void()>& work);

bool register_benchmark(const char* name, Measurement (*measure)());

}  // namespace tq_test
