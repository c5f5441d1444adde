#include <gtest/gtest.h>

#include <random>

#include "target.hpp"

namespace tq_fuzz {
namespace {

class Seeds : public testing::TestWithParam<Target> {};

TEST_P(Seeds, AreReadWholeCutAndDamaged) {
  const Target& target = GetParam();
  std::minstd_rand random;
  for (const std::string& seed : target.seeds) {
    target.run(seed);
    for (int round = 0; round < 20; ++round) {
      target.run(seed.substr(0, random() % seed.size()));
      std::string damaged = seed;
      damaged[random() % seed.size()] = static_cast<char>(random());
      target.run(damaged);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Each, Seeds, testing::ValuesIn(all_targets()), [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace tq_fuzz
