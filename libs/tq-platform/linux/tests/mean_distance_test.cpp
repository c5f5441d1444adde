#include "sphinx/mean_distance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <format>
#include <vector>

namespace tq_platform::sphinx {
namespace {

/// A mean of 13 values as the decoder writes them, the rest being those of a typical microphone.
std::string mean_of(double c0, double c1, double c2) {
  std::string mean = std::format("{:.2f},{:.2f},{:.2f}", c0, c1, c2);
  for (int index = 3; index < 13; ++index) mean += std::format(",{:.2f}", -1.5 * index);
  return mean;
}

const std::string whole = mean_of(50, 2, -3);

TEST(MeanDistance, IsEuclideanWithoutTheLoudness) {
  EXPECT_DOUBLE_EQ(mean_distance(whole, whole), 0);
  EXPECT_DOUBLE_EQ(mean_distance(whole, mean_of(60, 2, -3)), 0);
  EXPECT_DOUBLE_EQ(mean_distance(whole, mean_of(45, 5, 1)), 5);
  EXPECT_TRUE(std::isinf(mean_distance(whole, "50.00,2.00,-3.00")));
  EXPECT_TRUE(std::isinf(mean_distance(whole, "")));
}

TEST(MeanMismatch, AveragesTheSquaredDistanceOverTheTake) {
  const std::string off = mean_of(40, 5, 1);  // 5 from the whole take's
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> means;
    std::size_t heard;
    double mismatch;
  };
  const Case cases[] = {
      {"all with the whole take's", {{0, whole}}, 1000, 0},
      {"all with one mean off", {{0, off}}, 1000, 5},
      {"a quarter with it, then with the whole take's", {{0, off}, {250, whole}}, 1000, std::sqrt(0.25 * 25)},
      {"half heard with it, the rest to hear", {{0, off}}, 500, std::sqrt(0.5 * 25)},
      {"heard further than the take is long", {{0, off}}, 5000, 5},
      {"a newer mean after what was heard", {{0, off}, {800, mean_of(0, 0, 0)}}, 400, std::sqrt(0.4 * 25)},
  };
  for (const auto& [what, means, heard, expected] : cases) {
    EXPECT_NEAR(mismatch(means, whole, heard, 1000), expected, 1e-9) << what;
  }
}

}  // namespace
}  // namespace tq_platform::sphinx
