#pragma once

#include <sched.h>

#include <optional>

namespace tq_stt::local {

/// While one lives, each thread of the OpenMP team of `threads` that the calling thread leads, as ggml's processor
/// back end runs its steps on, stays on a processor of its own, taking the allowed processors in turn. Left to the
/// scheduler beside other programs, two of them may meet on one core while another core has none, and a step then
/// waits for the one that shares. The team and the calling thread may run anywhere again afterwards. Made and ended
/// on the same thread.
class PinnedTeam {
 public:
  explicit PinnedTeam(int threads);
  PinnedTeam(const PinnedTeam&) = delete;
  PinnedTeam& operator=(const PinnedTeam&) = delete;
  ~PinnedTeam();

 private:
  int threads_;
  std::optional<cpu_set_t> allowed_;
};

}  // namespace tq_stt::local
