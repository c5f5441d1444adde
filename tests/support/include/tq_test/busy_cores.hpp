#pragma once

#include <sys/types.h>

#include <vector>

// Other work on the same cores, as a build beside a dictation makes it.
namespace tq_test {

/// One process a core that spins without end, on each processor that this process may run on, or on `cores` of
/// them. They end with this object, or with this process if it dies first.
class BusyCores {
 public:
  BusyCores();
  explicit BusyCores(std::vector<int> cores);
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;
  ~BusyCores();

  /// The processors that this process may run on, in order.
  static std::vector<int> allowed_cores();

 private:
  std::vector<pid_t> spinners_;
};

}  // namespace tq_test
