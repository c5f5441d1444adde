#include "processor_share.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <thread>
#include <vector>

#include "tq_base/files.hpp"
#include "tq_base/strings.hpp"

namespace tq_stt::local {
namespace {

/// The fields of a "cpuN" line after its name that count: user, nice, system, irq, softirq and steal. Not idle and
/// iowait, nor guest and guest_nice, which user and nice hold already.
constexpr std::size_t kCounted[] = {1, 2, 3, 6, 7, 8};
/// Longer than a wake-up's work, shorter than a run's first step.
constexpr std::chrono::milliseconds kSecondLook(2);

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

std::optional<int> others_runnable(std::string_view stat) {
  constexpr std::string_view kName = "procs_running ";
  for (const auto line : tq_base::split(stat, '\n')) {
    if (!line.starts_with(kName)) continue;
    int running = 0;
    const auto [end, error] = std::from_chars(line.data() + kName.size(), line.data() + line.size(), running);
    if (error != std::errc{}) return std::nullopt;
    return std::max(0, running - 1);
  }
  return std::nullopt;
}

bool runnable_on(std::string_view task_stat, const cpu_set_t& cpus) {
  // The name in parentheses may hold spaces and parentheses itself.
  const auto name_end = task_stat.rfind(')');
  if (name_end == std::string_view::npos) return false;
  auto fields = tq_base::split(task_stat.substr(name_end + 1), ' ');
  std::erase(fields, std::string_view{});
  // The state, then the processor as the 37th field after it.
  constexpr std::size_t kProcessor = 36;
  if (fields.size() <= kProcessor || fields.front() != "R") return false;
  int cpu = -1;
  const auto& field = fields[kProcessor];
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), cpu);
  return error == std::errc{} && end == field.data() + field.size() && cpu >= 0 && cpu < CPU_SETSIZE &&
         CPU_ISSET(cpu, &cpus);
}

namespace {

/// The names in a folder of /proc that are numbers: processes, or a process's threads.
std::vector<std::string> numbered_entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* const listing = opendir(folder.c_str());
  if (!listing) return names;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!name.empty() && std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; }))
      names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

/// Read with plain calls: the machine may have thousands of threads, and this is on the way to a run.
bool thread_runnable_on(const std::string& path, const cpu_set_t& cpus) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char text[1024];
  const ssize_t size = read(file, text, sizeof text);
  close(file);
  return size > 0 && runnable_on(std::string_view(text, static_cast<std::size_t>(size)), cpus);
}

/// The stat files of other programs' threads that are ready on `cpus`.
std::vector<std::string> others_runnable_on(const cpu_set_t& cpus) {
  const std::string own = std::to_string(getpid());
  std::vector<std::string> runnable;
  for (const auto& process : numbered_entries("/proc")) {
    if (process == own) continue;
    // Threads come and go while they are read; one that went counts as not ready.
    const std::string tasks = "/proc/" + process + "/task/";
    for (const auto& thread : numbered_entries(tasks)) {
      std::string path = tasks + thread + "/stat";
      if (thread_runnable_on(path, cpus)) runnable.push_back(std::move(path));
    }
  }
  return runnable;
}

std::optional<int> machines_others_runnable() {
  const auto stat = tq_base::read_file("/proc/stat");
  return stat ? others_runnable(*stat) : std::nullopt;
}

}  // namespace

std::optional<int> read_others_runnable() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::nullopt;
  const int cores = CPU_COUNT(&allowed);
  const auto machine = machines_others_runnable();
  if (!machine) return std::nullopt;
  if (*machine <= cores) return machine;
  // Only those still ready at a second look: a sound server or a window that wakes for a moment is no build's job.
  if (cores >= sysconf(_SC_NPROCESSORS_ONLN)) {
    std::this_thread::sleep_for(kSecondLook);
    return std::min(*machine, machines_others_runnable().value_or(*machine));
  }
  auto runnable = others_runnable_on(allowed);
  std::this_thread::sleep_for(kSecondLook);
  std::erase_if(runnable, [&](const std::string& path) { return !thread_runnable_on(path, allowed); });
  return static_cast<int>(runnable.size());
}

double others_busy_processors(const ProcessorTimes& before, const ProcessorTimes& after) {
  const double seconds = std::chrono::duration<double>(after.at - before.at).count();
  if (seconds <= 0) return 0;
  const double others = (after.busy_s - before.busy_s) - (after.own_s - before.own_s);
  return std::max(0.0, others / seconds);
}

}  // namespace tq_stt::local
