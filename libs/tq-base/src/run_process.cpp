#include <array>
#include <thread>

#include "tq_base/guarded.hpp"
#include "tq_base/process.hpp"

namespace tq_base {
namespace {

using Kind = RunError::Kind;

RunError wait_error(std::error_code cause) {
  if (cause == std::errc::timed_out) return {Kind::TimedOut, cause};
  return {cause == std::errc::operation_canceled ? Kind::Cancelled : Kind::Waiting, cause};
}

/// Hands each block of a stream to `take`, until it declines, the stream ends, or `stop` finds the stream dry.
IoResult<void> pump(ChildProcess& child, auto read, const std::stop_token& stop, auto take) {
  std::array<char, 64 * 1024> block;
  // What a program leaves in its pipe fits in a few blocks; more than that is a stray descendant's.
  int blocks_left_after_stop = 16;
  while (!stop.stop_requested() || blocks_left_after_stop-- > 0) {
    const bool stopped_before = stop.stop_requested();
    const auto count = (child.*read)(block, {.stop = stop});
    if (!count && count.error() != std::errc::operation_canceled) return std::unexpected(count.error());
    // The last bytes may have come between the look at the pipe and the stop.
    if (!count && !stopped_before) continue;
    if (!count || *count == 0 || !take(std::string_view(block.data(), *count))) break;
  }
  return {};
}

IoResult<void> feed(ChildProcess& child, std::string_view input, const std::stop_token& stop) {
  const auto written = child.write_input(input, {.stop = stop});
  // A program may well answer without reading all of it.
  if (written || written.error() == std::errc::broken_pipe || written.error() == std::errc::operation_canceled) {
    child.close_input();
    return {};
  }
  return written;
}

}  // namespace

Result<RunOutput, RunError> run_process(const Command& command, const RunOptions& options) {
  const auto spawned = ChildProcess::spawn(command);
  if (!spawned) return std::unexpected(RunError{Kind::NotStarted, spawned.error()});
  ChildProcess& child = **spawned;

  RunOutput result;
  const auto keep_output = [&](std::string_view bytes) {
    result.output += bytes;
    if (result.output.size() <= options.max_output_bytes) return true;
    child.kill();
    return false;
  };
  const auto keep_errors = [&](std::string_view bytes) {
    result.errors += bytes.substr(0, options.kept_error_bytes - result.errors.size());
    return true;
  };
  // Half a question or half an answer must not pass for a whole one.
  Guarded<std::optional<RunError>> stream_failure;
  const auto end_run_unless = [&](const IoResult<void>& moved, Kind kind) {
    if (moved) return;
    if (auto first = stream_failure.lock(); !*first) *first = RunError{kind, moved.error()};
    child.kill();
  };

  IoResult<ExitStatus> status;
  {
    const std::jthread feeder(
        [&](const std::stop_token& stop) { end_run_unless(feed(child, options.input, stop), Kind::WritingInput); });
    const std::jthread output_reader([&](const std::stop_token& stop) {
      end_run_unless(pump(child, &ChildProcess::read_output, stop, keep_output), Kind::ReadingOutput);
    });
    const std::jthread errors_reader([&](const std::stop_token& stop) {
      end_run_unless(pump(child, &ChildProcess::read_errors, stop, keep_errors), Kind::ReadingErrors);
    });
    status = child.wait(options.limit);
    child.kill();
  }

  if (const auto failure = stream_failure.copy()) return std::unexpected(*failure);
  if (result.output.size() > options.max_output_bytes) return std::unexpected(RunError{Kind::OutputTooLarge, {}});
  if (!status) return std::unexpected(wait_error(status.error()));
  result.status = *status;
  return result;
}

}  // namespace tq_base
