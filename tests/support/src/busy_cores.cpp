#include "tq_test/busy_cores.hpp"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tq_test {
namespace {

/// Only what is safe between fork and exec happens in the child, since the parent may have threads. The child spins in
/// a program of its own, as a build's jobs do: a forked copy that kept this process's pages would make each page that
/// this process then writes a copy, and a Whisper run beside the loops took a fifth longer in faults alone.
pid_t spin_on(int core) {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child > 0) return child;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  cpu_set_t only;
  CPU_ZERO(&only);
  CPU_SET(core, &only);
  sched_setaffinity(0, sizeof only, &only);
  execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

std::vector<int> BusyCores::allowed_cores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cores;
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(core, &allowed)) cores.push_back(core);
  return cores;
}

BusyCores::BusyCores() : BusyCores(allowed_cores()) {}

BusyCores::BusyCores(std::vector<int> cores) {
  for (const int core : cores) spinners_.push_back(spin_on(core));
}

BusyCores::~BusyCores() {
  for (const pid_t spinner : spinners_) kill(spinner, SIGKILL);
  for (const pid_t spinner : spinners_) waitpid(spinner, nullptr, 0);
}

}  // namespace tq_test
