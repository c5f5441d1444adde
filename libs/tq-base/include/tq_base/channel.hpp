#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <optional>
#include <stop_token>

#include "tq_base/guarded.hpp"

namespace tq_base {

/// A bounded first-in, first-out queue between threads. What was sent before `close` can still be received.
template <class T>
class Channel {
 public:
  explicit Channel(std::size_t capacity) : capacity_(capacity) {}

  /// Waits for room. False when the channel is closed, or stopped while full; `item` is then left as it was.
  bool send(T&& item, std::stop_token stop = {}) {
    auto queue = queue_.lock();
    changed_.wait(queue, stop, [&] { return queue->closed || queue->items.size() < capacity_; });
    return push(*queue, std::move(item));
  }

  bool try_send(T&& item) { return push(*queue_.lock(), std::move(item)); }

  /// Waits for an item. Nothing when the channel is empty and either closed or stopped.
  std::optional<T> receive(std::stop_token stop = {}) {
    auto queue = queue_.lock();
    changed_.wait(queue, stop, [&] { return queue->closed || !queue->items.empty(); });
    return pop(*queue);
  }

  /// As `receive`, but also gives up when `limit` has passed.
  std::optional<T> receive_within(std::chrono::nanoseconds limit, std::stop_token stop = {}) {
    auto queue = queue_.lock();
    changed_.wait_for(queue, stop, limit, [&] { return queue->closed || !queue->items.empty(); });
    return pop(*queue);
  }

  std::optional<T> try_receive() { return pop(*queue_.lock()); }

  std::size_t free_places() const { return capacity_ - queue_.lock()->items.size(); }
  bool is_closed() const { return queue_.lock()->closed; }

  void close() {
    auto queue = queue_.lock();
    queue->closed = true;
    changed_.notify_all();
  }

 private:
  struct Queue {
    std::deque<T> items;
    bool closed = false;
  };

  bool push(Queue& queue, T&& item) {
    if (queue.closed || queue.items.size() >= capacity_) return false;
    queue.items.push_back(std::move(item));
    changed_.notify_all();
    return true;
  }

  std::optional<T> pop(Queue& queue) {
    if (queue.items.empty()) return std::nullopt;
    std::optional<T> item(std::move(queue.items.front()));
    queue.items.pop_front();
    changed_.notify_all();
    return item;
  }

  const std::size_t capacity_;
  Guarded<Queue> queue_;
  std::condition_variable_any changed_;
};

}  // namespace tq_base
