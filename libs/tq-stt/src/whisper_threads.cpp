#include "whisper_threads.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <format>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "processor_share.hpp"
#include "tq_base/files.hpp"
#include "tq_base/unicode.hpp"

namespace tq_stt::local {
namespace {

/// Less than half a processor's worth is the desktop's own stir: a window's repaint, the capture.
constexpr double kDesktopStir = 0.5;

/// Shorter than this, /proc/stat's hundredths of a second say too little.
constexpr std::chrono::milliseconds kShortestMeasure(250);

std::string cpu_topology(int cpu, std::string_view what) {
  const auto text = tq_base::read_file(std::format("/sys/devices/system/cpu/cpu{}/topology/{}", cpu, what));
  return std::string(tq_base::trim(text.value_or("")));
}

struct Processors {
  int logical = 1;
  /// Logical processors that share a core share its arithmetic, so a second thread on one gains little.
  int physical = 1;
};

Processors usable_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    const int all = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return {all, all};
  }
  std::set<std::string> cores;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    const std::string core = cpu_topology(cpu, "physical_package_id") + ":" + cpu_topology(cpu, "core_id");
    cores.insert(core == ":" ? std::to_string(cpu) : core);
  }
  return {std::max(1, CPU_COUNT(&allowed)), std::max<int>(1, static_cast<int>(cores.size()))};
}

/// Before anything was measured: the machine's load, as this process's share of its processors sees it. It counts
/// this process too, which has run nothing yet.
double busy_by_load(const Processors& usable) {
  double load = 0;
  if (const auto average = tq_base::read_file("/proc/loadavg"))
    std::from_chars(average->data(), average->data() + average->size(), load);
  const long online = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  return load * usable.logical / static_cast<double>(online);
}

/// What other programs took since Whisper last ran; Whisper's own runs, beside which they get less than they ask,
/// are left out.
class BusyMeter {
 public:
  double others_busy(const Processors& usable) {
    const std::scoped_lock lock(guard_);
    const auto now = read_processor_times();
    if (!now) return busy_by_load(usable);
    if (!since_) {
      since_ = now;
    } else if (now->at - since_->at >= kShortestMeasure) {
      busy_ = others_busy_processors(*since_, *now);
      since_ = now;
    }
    return busy_ ? *busy_ : busy_by_load(usable);
  }

  void restart() {
    const std::scoped_lock lock(guard_);
    if (const auto now = read_processor_times()) since_ = now;
  }

 private:
  std::mutex guard_;
  std::optional<ProcessorTimes> since_;
  /// Until measured, the load average stands in.
  std::optional<double> busy_;
};

/// Never destroyed: a run let go at quitting may end while the process exits.
BusyMeter& meter() {
  static auto* const busy_meter = new BusyMeter;
  return *busy_meter;
}

}  // namespace

WhisperThreads whisper_threads_for(int cores, double others_busy, double others_runnable) {
  cores = std::max(1, cores);
  if (cores == 1 || others_busy < kDesktopStir) return {cores, cores};
  const int excess = static_cast<int>(std::lround(std::max(0.0, others_runnable - cores)));
  if (excess == 0) return {cores, cores, true};
  const int threads = std::max(1, cores - excess);
  return {threads, threads};
}

WhisperThreads whisper_threads() {
  static const Processors usable = usable_processors();
  const double busy = meter().others_busy(usable) * usable.physical / usable.logical;
  // Counting the threads ready may look at each thread of the machine, and says nothing beside no other work.
  const double runnable = busy < kDesktopStir ? 0 : read_others_runnable().value_or(0);
  return whisper_threads_for(usable.physical, busy, runnable * usable.physical / usable.logical);
}

void whisper_ran() { meter().restart(); }

void whisper_will_run() { meter().restart(); }

}  // namespace tq_stt::local
