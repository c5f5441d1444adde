#include "processor_share.hpp"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "tq_base/files.hpp"
#include "tq_base/strings.hpp"

namespace tq_stt::local {
namespace {

/// The fields of a "cpuN" line after its name that count: user, nice, system, irq, softirq and steal. Not idle and
/// iowait, nor guest and guest_nice, which user and nice hold already.
constexpr std::size_t kCounted[] = {1, 2, 3, 6, 7, 8};

std::optional<int> processor_of(std::string_view name) {
  if (!name.starts_with("cpu") || name.size() == 3) return std::nullopt;
  int cpu = 0;
  const auto [end, error] = std::from_chars(name.data() + 3, name.data() + name.size(), cpu);
  if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
  return cpu;
}

double own_seconds() {
  timespec spent{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
  return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

}  // namespace

std::optional<double> busy_seconds(std::string_view stat, const cpu_set_t& cpus, long ticks_per_second) {
  long long busy_ticks = 0;
  int counted = 0;
  for (const auto line : tq_base::split(stat, '\n')) {
    auto fields = tq_base::split(line, ' ');
    std::erase(fields, std::string_view{});
    if (fields.empty()) continue;
    const auto cpu = processor_of(fields.front());
    if (!cpu || *cpu >= CPU_SETSIZE || !CPU_ISSET(*cpu, &cpus)) continue;
    for (const std::size_t field : kCounted) {
      if (field >= fields.size()) break;
      long long ticks = 0;
      std::from_chars(fields[field].data(), fields[field].data() + fields[field].size(), ticks);
      busy_ticks += ticks;
    }
    ++counted;
  }
  if (counted != CPU_COUNT(&cpus) || ticks_per_second <= 0) return std::nullopt;
  return static_cast<double>(busy_ticks) / static_cast<double>(ticks_per_second);
}

std::optional<ProcessorTimes> read_processor_times() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::nullopt;
  const auto at = std::chrono::steady_clock::now();
  const double own = own_seconds();
  const auto stat = tq_base::read_file("/proc/stat");
  if (!stat) return std::nullopt;
  const auto busy = busy_seconds(*stat, allowed, sysconf(_SC_CLK_TCK));
  if (!busy) return std::nullopt;
  return ProcessorTimes{.at = at, .busy_s = *busy, .own_s = own};
}

std::optional<double> others_runnable(std::string_view stat, int allowed, long online) {
  constexpr std::string_view kName = "procs_running ";
  for (const auto line : tq_base::split(stat, '\n')) {
    if (!line.starts_with(kName)) continue;
    int running = 0;
    const auto [end, error] = std::from_chars(line.data() + kName.size(), line.data() + line.size(), running);
    if (error != std::errc{} || online <= 0) return std::nullopt;
    return std::max(0, running - 1) * static_cast<double>(allowed) / static_cast<double>(online);
  }
  return std::nullopt;
}

std::optional<double> read_others_runnable() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::nullopt;
  const auto stat = tq_base::read_file("/proc/stat");
  if (!stat) return std::nullopt;
  return others_runnable(*stat, CPU_COUNT(&allowed), sysconf(_SC_NPROCESSORS_ONLN));
}

double others_busy_processors(const ProcessorTimes& before, const ProcessorTimes& after) {
  const double seconds = std::chrono::duration<double>(after.at - before.at).count();
  if (seconds <= 0) return 0;
  const double others = (after.busy_s - before.busy_s) - (after.own_s - before.own_s);
  return std::max(0.0, others / seconds);
}

}  // namespace tq_stt::local
