#include <array>
#include <thread>

#include "tq_base/process.hpp"

namespace tq_base {
namespace {

using Kind = RunError::Kind;

RunError error_from(std::error_code cause) {
  if (cause == std::errc::timed_out) return {Kind::TimedOut, cause};
  return {cause == std::errc::operation_canceled ? Kind::Cancelled : Kind::Io, cause};
}

/// Hands each block of a stream to `take`, until it declines, the stream ends, or `stop` finds the stream dry.
void pump(ChildProcess& child, auto read, const std::stop_token& stop, auto take) {
  std::array<char, 64 * 1024> block;
  // What a program leaves in its pipe fits in a few blocks; more than that is a stray descendant's.
  int blocks_left_after_stop = 16;
  while (!stop.stop_requested() || blocks_left_after_stop-- > 0) {
    const bool stopped_before = stop.stop_requested();
    const auto count = (child.*read)(block, {.stop = stop});
    // The last bytes may have come between the look at the pipe and the stop.
    if (!count && count.error() == std::errc::operation_canceled && !stopped_before) continue;
    if (!count || *count == 0 || !take(std::string_view(block.data(), *count))) return;
  }
}

}  // namespace

Result<RunOutput, RunError> run_process(const Command& command, const RunOptions& options) {
  const auto spawned = ChildProcess::spawn(command);
  if (!spawned) return std::unexpected(RunError{Kind::NotStarted, spawned.error()});
  ChildProcess& child = **spawned;

  RunOutput result;
  IoResult<ExitStatus> status;
  {
    const std::jthread feeder([&](const std::stop_token& stop) {
      // A program may well answer without reading all of it.
      static_cast<void>(child.write_input(options.input, {.stop = stop}));
      child.close_input();
    });
    const std::jthread output_reader([&](const std::stop_token& stop) {
      pump(child, &ChildProcess::read_output, stop, [&](std::string_view bytes) {
        result.output += bytes;
        if (result.output.size() <= options.max_output_bytes) return true;
        child.kill();
        return false;
      });
    });
    const std::jthread errors_reader([&](const std::stop_token& stop) {
      pump(child, &ChildProcess::read_errors, stop, [&](std::string_view bytes) {
        result.errors += bytes.substr(0, options.kept_error_bytes - result.errors.size());
        return true;
      });
    });
    status = child.wait(options.limit);
    child.kill();
  }

  if (result.output.size() > options.max_output_bytes) return std::unexpected(RunError{Kind::OutputTooLarge, {}});
  if (!status) return std::unexpected(error_from(status.error()));
  result.status = *status;
  return result;
}

}  // namespace tq_base
