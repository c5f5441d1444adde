#pragma once

#include <mutex>
#include <utility>

namespace tq_base {

/// A value that can be reached only while its mutex is held.
template <class T>
class Guarded {
 public:
  /// Points at the value and holds the mutex. A `std::condition_variable_any` can wait on it.
  template <class Value>
  class Access {
   public:
    Value* operator->() const { return value_; }
    Value& operator*() const { return *value_; }
    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }

   private:
    friend Guarded;
    Access(std::mutex& mutex, Value& value) : lock_(mutex), value_(&value) {}

    std::unique_lock<std::mutex> lock_;
    Value* value_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  [[nodiscard]] Access<T> lock() { return {mutex_, value_}; }
  [[nodiscard]] Access<const T> lock() const { return {mutex_, value_}; }

  T copy() const { return *lock(); }

  /// Hands back the old value, which is thus destroyed outside the lock.
  T replace(T value) { return std::exchange(*lock(), std::move(value)); }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace tq_base
