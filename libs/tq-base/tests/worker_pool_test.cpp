#include "tq_base/worker_pool.hpp"

#include <latch>
#include <memory>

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

// A task may hold the last reference to what owns the pool. Joining its own thread once ended the process.
TEST(WorkerPool, APoolLetGoOfByItsOwnTaskEndsAndWhatWasPostedStillRuns) {
  for (const std::size_t threads : {1, 4}) {
    // Shared with the tasks: a thread that the pool left may still be leaving them when the test goes on.
    const auto all_posted = std::make_shared<std::latch>(1), rest_ran = std::make_shared<std::latch>(1);
    auto pool = std::make_shared<WorkerPool>(threads);
    pool->post([all_posted, owner = pool]() mutable {
      all_posted->wait();
      owner.reset();
    });
    pool->post([rest_ran] { rest_ran->count_down(); });
    pool.reset();
    all_posted->count_down();
    rest_ran->wait();
  }
}

}  // namespace
}  // namespace tq_base
