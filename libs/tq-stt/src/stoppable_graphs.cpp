#include "stoppable_graphs.hpp"

#include <dlfcn.h>
#include <ggml-backend.h>

namespace tq_stt::local {
namespace {

thread_local const std::stop_token* computing_stop = nullptr;

bool is_stopped(void* stop) { return static_cast<const std::stop_token*>(stop)->stop_requested(); }

/// whisper.cpp keeps its scheduler and back ends to itself, so they are reached where it hands them to ggml. Each back
/// end that can be aborted is told of this thread's stop, or that there is none: a back end belongs to one
/// whisper.cpp state, which serves one call at a time, and must not keep a token that is gone.
void abort_on_this_threads_stop(ggml_backend_sched_t scheduler) {
  for (int index = 0; index < ggml_backend_sched_get_n_backends(scheduler); ++index) {
    ggml_backend_t backend = ggml_backend_sched_get_backend(scheduler, index);
    ggml_backend_dev_t device = ggml_backend_get_device(backend);
    ggml_backend_reg_t registry = device ? ggml_backend_dev_backend_reg(device) : nullptr;
    if (!registry) continue;
    const auto set_abort = reinterpret_cast<ggml_backend_set_abort_callback_t>(
        ggml_backend_reg_get_proc_address(registry, "ggml_backend_set_abort_callback"));
    // The CPU's back end looks at it after each operation; a back end without it runs its graph to the end.
    if (set_abort)
      set_abort(backend, computing_stop ? is_stopped : nullptr, const_cast<std::stop_token*>(computing_stop));
  }
}

}  // namespace

StoppableGraphs::StoppableGraphs(const std::stop_token& stop) : outer_(computing_stop) { computing_stop = &stop; }

StoppableGraphs::~StoppableGraphs() { computing_stop = outer_; }

}  // namespace tq_stt::local

// Takes the place of ggml's own for the programs that link this library, and calls it: libwhisper's calls come here
// first, since a program's symbols precede its libraries'.
extern "C" __attribute__((visibility("default"))) ggml_status
ggml_backend_sched_graph_compute(ggml_backend_sched_t scheduler, ggml_cgraph* graph) {
  using Compute = ggml_status (*)(ggml_backend_sched_t, ggml_cgraph*);
  static const auto ggmls_own = reinterpret_cast<Compute>(dlsym(RTLD_NEXT, "ggml_backend_sched_graph_compute"));
  if (!ggmls_own) return GGML_STATUS_FAILED;
  tq_stt::local::abort_on_this_threads_stop(scheduler);
  return ggmls_own(scheduler, graph);
}
