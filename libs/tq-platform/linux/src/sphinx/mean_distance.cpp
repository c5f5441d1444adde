#include "sphinx/mean_distance.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace tq_platform::sphinx {
namespace {

std::vector<double> values_of(std::string_view channel) {
  std::vector<double> values;
  for (const char* at = channel.data(); at < channel.data() + channel.size(); ++at) {
    double value = 0;
    const auto [end, error] = std::from_chars(at, channel.data() + channel.size(), value);
    if (error != std::errc()) break;
    values.push_back(value);
    at = end;
  }
  return values;
}

/// On the real recordings c0 moved alone lost no words, and within each recording how far off it was did not go
/// with the words lost, unlike each of the others.
double squared_distance(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || a.size() != b.size()) return std::numeric_limits<double>::infinity();
  double sum = 0;
  for (std::size_t index = 1; index < a.size(); ++index) sum += (a[index] - b[index]) * (a[index] - b[index]);
  return sum;
}

}  // namespace

double mean_distance(std::string_view one, std::string_view other) {
  return std::sqrt(squared_distance(values_of(one), values_of(other)));
}

// Squared and averaged over the samples, since words were lost alike whether a mean was off over all of a take or
// further off over part of it.
double mismatch(MeansHeardWith means, std::string_view whole, std::size_t heard, std::size_t take_samples) {
  const auto target = values_of(whole);
  heard = std::min(heard, take_samples);
  double sum = 0;
  for (std::size_t index = 0; index < means.size(); ++index) {
    const std::size_t from = std::min(means[index].first, heard);
    const std::size_t to = index + 1 < means.size() ? std::min(means[index + 1].first, heard) : heard;
    if (to > from) sum += static_cast<double>(to - from) * squared_distance(values_of(means[index].second), target);
  }
  return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(take_samples, 1)));
}

}  // namespace tq_platform::sphinx
