#pragma once

#include <sched.h>

#include <chrono>
#include <optional>
#include <string_view>

// How much of the processors that this process may run on other programs take.
namespace tq_stt::local {

/// The processors' busy time and this process's own, at one moment.
struct ProcessorTimes {
  std::chrono::steady_clock::time_point at;
  double busy_s = 0;
  double own_s = 0;
};

/// Busy time of the processors in `cpus`, from the text of /proc/stat: all but idle and waiting for the disk; time
/// that the host took from a virtual machine counts, since we can't have it either. None when a processor of them
/// is missing.
std::optional<double> busy_seconds(std::string_view stat, const cpu_set_t& cpus, long ticks_per_second);

/// None where /proc/stat can't be read.
std::optional<ProcessorTimes> read_processor_times();

/// How many threads of other programs are ready to run on as many processors as this process may use, from the text
/// of /proc/stat: the machine's count less the thread that reads, as a share of the processors that are online. None
/// where the text has no count.
std::optional<double> others_runnable(std::string_view stat, int allowed, long online);

/// The same for the processors as they are now; none where /proc/stat can't be read.
std::optional<double> read_others_runnable();

/// The processors' worth that other programs kept busy between two readings, at least 0.
double others_busy_processors(const ProcessorTimes& before, const ProcessorTimes& after);

}  // namespace tq_stt::local
