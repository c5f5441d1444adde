#include "tq_base/worker_pool.hpp"

#include <latch>

#include "tq_test/check.hpp"

namespace tq_base {
namespace {

TEST(WorkerPool, ABusyWorkerHoldsNoOtherTaskUp) {
  std::latch all_running(4);
  WorkerPool pool(4);
  for (int task = 0; task < 4; ++task) pool.post([&] { all_running.arrive_and_wait(); });
}

TEST(WorkerPool, OneThreadKeepsTheOrderAndFinishesWhatWasPosted) {
  std::string order;
  WorkerPool pool(1);
  pool.post([] { throw std::runtime_error("survived"); });
  for (const char letter : {'a', 'b', 'c'}) pool.post([&order, letter] { order += letter; });
  pool.finish();
  EXPECT_EQ(order, "abc");
  EXPECT_FALSE(pool.post([] {}));
}

}  // namespace
}  // namespace tq_base
