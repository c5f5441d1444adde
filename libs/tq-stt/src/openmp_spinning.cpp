#include "tq_stt/openmp_spinning.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tq_base/environment.hpp"
#include "tq_base/files.hpp"

namespace tq_stt {
namespace {

constexpr const char* kSpinCount = "GOMP_SPINCOUNT";
/// Spins, at roughly 100 a microsecond.
constexpr const char* kBriefSpin = "10000";
/// Says that the spin is ours, so that the program started again can take it out of what its children inherit.
constexpr const char* kSpinIsOurs = "QUELVO_BRIEF_OPENMP_SPIN";

void forget_our_spin() {
  ::unsetenv(kSpinIsOurs);
  ::unsetenv(kSpinCount);
}

}  // namespace

void start_with_brief_openmp_spinning() {
  // Once a process: a second caller, after the first forgot the spin, would start the program again and again.
  static bool is_done = false;
  if (std::exchange(is_done, true)) return;
  if (std::getenv(kSpinIsOurs)) return forget_our_spin();
  if (std::getenv(kSpinCount) || std::getenv("OMP_WAIT_POLICY")) return;

  // The arguments as the program got them, even before `main` has seen them.
  const auto command_line = tq_base::read_file("/proc/self/cmdline");
  if (!command_line || command_line->empty()) return;
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < command_line->size();) {
    const std::size_t end = std::min(command_line->find('\0', start), command_line->size());
    arguments.emplace_back(command_line->substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  ::setenv(kSpinCount, kBriefSpin, 1);
  ::setenv(kSpinIsOurs, "1", 1);
  // By its path, not /proc/self/exe, which would give the process the name "exe".
  ::execv(tq_base::executable_path().c_str(), argv.data());
  forget_our_spin();
}

}  // namespace tq_stt
