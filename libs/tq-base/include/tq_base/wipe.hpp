#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tq_base {

/// Writes zeros that the optimiser may not remove.
void wipe(void* memory, std::size_t size_in_bytes);

/// Zeroes the whole buffer, spare capacity included, and leaves the text empty.
void wipe(std::string& text);

template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) {}

  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* memory, std::size_t count) {
    wipe(memory, count * sizeof(T));
    std::allocator<T>().deallocate(memory, count);
  }
  bool operator==(const WipingAllocator&) const = default;
};

/// A vector that leaves nothing behind, neither when it grows nor when it goes.
template <class T>
using WipedVector = std::vector<T, WipingAllocator<T>>;

}  // namespace tq_base
