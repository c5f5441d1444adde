#include "pinned_team.hpp"

#include <vector>

#include "openmp_settings.hpp"

namespace tq_stt::local {
namespace {

struct Placement {
  const cpu_set_t* allowed = nullptr;
  /// Empty to let each thread run on all of `allowed`.
  std::vector<int> processors;
};

void place_member(void* data) {
  const auto& placement = *static_cast<const Placement*>(data);
  if (placement.processors.empty()) {
    (void)sched_setaffinity(0, sizeof *placement.allowed, placement.allowed);
    return;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  const auto member = static_cast<std::size_t>(omp_get_thread_num());
  CPU_SET(placement.processors[member % placement.processors.size()], &one);
  (void)sched_setaffinity(0, sizeof one, &one);
}

/// libgomp hands a team the same pool threads in the same order each time, so the members placed here are those of
/// the regions that follow with as many threads.
void place_team(int threads, const Placement& placement) {
  const int dynamic = omp_get_dynamic();
  omp_set_dynamic(0);
  GOMP_parallel(place_member, const_cast<Placement*>(&placement), static_cast<unsigned>(threads), 0);
  omp_set_dynamic(dynamic);
}

}  // namespace

PinnedTeam::PinnedTeam(int threads) : threads_(threads) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (threads < 2 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  allowed_ = allowed;
  Placement placement{.allowed = &*allowed_};
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &allowed)) placement.processors.push_back(processor);
  }
  place_team(threads, placement);
}

PinnedTeam::~PinnedTeam() {
  if (allowed_) place_team(threads_, {.allowed = &*allowed_});
}

}  // namespace tq_stt::local
