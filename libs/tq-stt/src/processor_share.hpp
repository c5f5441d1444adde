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

/// How many threads of other programs are ready to run on the whole machine, from the text of /proc/stat: its count
/// less the thread that reads. None where the text has no count.
std::optional<int> others_runnable(std::string_view stat);

/// Whether the thread whose /proc stat line this is runs, or is ready to, on one of `cpus`.
bool runnable_on(std::string_view task_stat, const cpu_set_t& cpus);

/// How many threads of other programs are ready to run on the processors that this process may use, now: where there
/// are more than those processors, only those still ready 2 ms later. Where it may use only some of them, the
/// machine's count says too much: beside a build on the others, four busy loops on ours looked like twice as many,
/// and Whisper ran on one thread instead of four. Then each thread is looked at, but only where the machine's count is
/// more than these processors. None where /proc/stat can't be read.
std::optional<int> read_others_runnable();

/// The processors' worth that other programs kept busy between two readings, at least 0.
double others_busy_processors(const ProcessorTimes& before, const ProcessorTimes& after);

}  // namespace tq_stt::local
