#pragma once

#include <stop_token>
#include <type_traits>

#include "tq_base/either_stop.hpp"
#include "tq_base/result.hpp"

namespace tq_mcp {

enum class Interruption { NotStarted, AfterStart };

/// The kill switch of one registration. Copies share it.
class RegistrationLifecycle {
 public:
  void retire() { kill_switch_.request_stop(); }

  /// Runs `task` with a token that stops on retirement too. A task that succeeded all the same keeps its result.
  template <class Task, class Output = std::invoke_result_t<Task, std::stop_token>>
  tq_base::Result<Output, Interruption> run(const std::stop_token& stop, Task task) const {
    if (kill_switch_.stop_requested()) return std::unexpected(Interruption::NotStarted);
    Output output = task(tq_base::EitherStop(kill_switch_.get_token(), stop).token());
    if (!output && kill_switch_.stop_requested()) return std::unexpected(Interruption::AfterStart);
    return tq_base::Result<Output, Interruption>(std::in_place, std::move(output));
  }

 private:
  std::stop_source kill_switch_;
};

}  // namespace tq_mcp
