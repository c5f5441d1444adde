#pragma once

#include "tq_base/either_stop.hpp"
#include "tq_llm/provider.hpp"

namespace tq_llm {

/// One call that leaves the machine. Its stop token also follows the gate, so that closing the gate ends the call, and
/// what the call gives after that is refused: a reply that came after Hollin Mode was switched on is not used.
class GatedCall {
 public:
  GatedCall(const CloudOutboundGate* gate, const std::stop_token& stop)
      : blocked_(gate ? gate->when_blocked() : std::stop_token()), stop_(stop, blocked_) {}

  std::stop_token stop() const { return stop_.token(); }

  template <class T>
  tq_types::TqResult<T> outcome(tq_types::TqResult<T> result) const {
    if (blocked_.stop_requested()) return tq_types::fail(tq_types::TqError::AirGappedViolation);
    return result;
  }

 private:
  std::stop_token blocked_;
  tq_base::EitherStop stop_;
};

}  // namespace tq_llm
