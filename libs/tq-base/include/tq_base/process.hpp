#pragma once

#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "tq_base/clock.hpp"
#include "tq_base/files.hpp"

namespace tq_base {

enum class Redirect { Pipe, Discard, Inherit };

/// A program to start directly, never through a shell.
struct Command {
  /// A name without a slash is sought on the `PATH` that the child gets.
  std::string program;
  std::vector<std::string> arguments;
  /// Changes to our own environment; nothing removes a variable.
  std::map<std::string, std::optional<std::string>> environment;
  std::optional<std::filesystem::path> working_directory;
  Redirect input = Redirect::Pipe;
  Redirect output = Redirect::Pipe;
  Redirect errors = Redirect::Pipe;
  /// A program of the user's, such as an MCP server or an assistant that they named. When we run in a system root of
  /// our own, it runs through the host's bubblewrap with the host's `/usr` and `/etc`, and a bare name is sought in
  /// that view. Its number is then the bubblewrap's, which hands on no signal and reports a death by signal N as exit
  /// status 128 + N; the group is the same. Our own helpers need our root and leave this unset.
  bool users_program = false;
};

struct ExitStatus {
  /// Nothing when a signal ended the program.
  std::optional<int> code;
  int signal = 0;

  bool success() const { return code == 0; }
  /// "exit status: 3" or "signal: 9 (SIGKILL)".
  std::string to_string() const;
};

/// How long a wait may last; what is ready at once is still taken. One that ends early fails with
/// `std::errc::timed_out` or `operation_canceled`.
struct WaitLimit {
  Instant deadline = Instant::max();
  std::stop_token stop;

  static WaitLimit within(std::chrono::nanoseconds span, std::stop_token stop = {});
};

/// A running program, in a process group of its own. Destroying it kills the group and reaps the program. Each of the
/// three streams may have a thread of its own; the other operations are safe from any thread.
class ChildProcess {
 public:
  static IoResult<std::unique_ptr<ChildProcess>> spawn(const Command& command);
  ~ChildProcess();

  int pid() const { return pid_; }

  /// A program that closed its input gives `std::errc::broken_pipe`, never SIGPIPE.
  IoResult<void> write_input(std::string_view bytes, const WaitLimit& limit = {});
  void close_input() { input_ = FileDescriptor(); }

  /// Waits for some bytes and tells how many came; 0 is the end of the stream.
  IoResult<std::size_t> read_output(std::span<char> buffer, const WaitLimit& limit = {});
  IoResult<std::size_t> read_errors(std::span<char> buffer, const WaitLimit& limit = {});

  /// Waits for the program to end; may be asked again.
  IoResult<ExitStatus> wait(const WaitLimit& limit = {}) const;

  /// Signals the program alone.
  void send_signal(int signal) const;
  /// Kills the program and all that it started, and waits until it has ended.
  void kill() const;

 private:
  ChildProcess() = default;

  int pid_ = 0;
  FileDescriptor exit_notice_, input_, output_, errors_;
};

struct RunOptions {
  std::string_view input;
  WaitLimit limit;
  /// A program that prints more is killed.
  std::size_t max_output_bytes = std::numeric_limits<std::size_t>::max();
  /// More than this is read and thrown away.
  std::size_t kept_error_bytes = 64 * 1024;
};

struct RunOutput {
  ExitStatus status;
  std::string output;
  std::string errors;
};

struct RunError {
  enum class Kind {
    NotStarted,
    TimedOut,
    Cancelled,
    OutputTooLarge,
    WritingInput,
    ReadingOutput,
    ReadingErrors,
    Waiting
  };
  Kind kind;
  std::error_code cause;
};

/// Feeds a program and gathers what it prints until it ends. It need not read its input. No process outlives the call.
Result<RunOutput, RunError> run_process(const Command& command, const RunOptions& options = {});

}  // namespace tq_base
