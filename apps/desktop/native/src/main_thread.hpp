#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include "tq_base/channel.hpp"
#include "tq_platform/main_loop.hpp"

// The ways to the main thread. On the main thread itself, each runs the work at once.
namespace tq_native {

/// Carries one reply to a waiter, who may have given up by then.
template <class T>
class SemaphoreBox {
 public:
  void put(T value) const { slot_->try_send(std::move(value)); }
  T take() const { return *slot_->receive(); }
  std::optional<T> take_within(std::chrono::nanoseconds limit) const { return slot_->receive_within(limit); }

 private:
  std::shared_ptr<tq_base::Channel<T>> slot_ = std::make_shared<tq_base::Channel<T>>(1);
};

inline void run_on_main(tq_platform::MainLoop& loop, tq_platform::MainLoop::Task work) {
  if (loop.is_main_thread()) return work();
  loop.post(std::move(work));
}

/// The work is not withdrawn when nobody waits for its reply any more, so it must own what it uses.
template <class Work>
SemaphoreBox<std::invoke_result_t<Work>> ask_main(tq_platform::MainLoop& loop, Work work) {
  SemaphoreBox<std::invoke_result_t<Work>> reply;
  run_on_main(loop, [reply, work = std::move(work)]() mutable { reply.put(work()); });
  return reply;
}

}  // namespace tq_native
