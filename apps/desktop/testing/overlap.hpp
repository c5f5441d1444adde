#pragma once

#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace tq_desktop {

/// Runs `work(0)` to `work(count - 1)` side by side, all let go at the same moment.
inline void overlap(int count, const std::function<void(int)>& work) {
  std::latch ready(count);
  std::vector<std::jthread> threads;
  for (int index = 0; index < count; ++index) {
    threads.emplace_back([&, index] {
      ready.arrive_and_wait();
      work(index);
    });
  }
}

}  // namespace tq_desktop
