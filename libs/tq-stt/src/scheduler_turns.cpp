#include "scheduler_turns.hpp"

#include <sched.h>

namespace tq_stt::local {
namespace {

/// The shortest that the scheduler grants, a tenth of a millisecond: at a barrier every few hundred microseconds, a
/// turn any longer is a wait that the other threads share.
constexpr std::uint64_t kShortTurnNs = 100'000;

std::optional<sched_attr> own_attributes() {
  sched_attr attributes{};
  if (sched_getattr(0, &attributes, sizeof attributes, 0) != 0) return std::nullopt;
  return attributes;
}

/// Only the fair policies have turns of a length; the priority and policy stay as they were.
void ask_for_turns_of(std::uint64_t nanoseconds) {
  auto attributes = own_attributes();
  if (!attributes || (attributes->sched_policy != SCHED_OTHER && attributes->sched_policy != SCHED_BATCH)) return;
  attributes->size = sizeof *attributes;
  attributes->sched_flags = 0;
  attributes->sched_runtime = nanoseconds;
  (void)sched_setattr(0, &*attributes, 0);
}

}  // namespace

ShortSchedulerTurns::ShortSchedulerTurns() : before_ns_(current_ns()) {
  if (before_ns_) ask_for_turns_of(kShortTurnNs);
}

ShortSchedulerTurns::~ShortSchedulerTurns() {
  if (before_ns_) ask_for_turns_of(*before_ns_);
}

std::optional<std::uint64_t> ShortSchedulerTurns::current_ns() {
  const auto attributes = own_attributes();
  if (!attributes) return std::nullopt;
  return attributes->sched_runtime;
}

}  // namespace tq_stt::local
