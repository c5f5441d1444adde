#include "tq_base/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <format>

#include "tq_base/host_system.hpp"
#include "tq_base/strings.hpp"

namespace tq_base {
namespace {

using Variables = std::map<std::string, std::string>;

std::unexpected<std::error_code> failure(std::errc code) { return std::unexpected(std::make_error_code(code)); }

/// Waits until `descriptor` is ready for `events`.
IoResult<void> await(const FileDescriptor& descriptor, short events, const WaitLimit& limit) {
  const FileDescriptor stopped(limit.stop.stop_possible() ? ::eventfd(0, EFD_CLOEXEC) : -1);
  const std::stop_callback on_stop(limit.stop, [&] { ::eventfd_write(stopped.number(), 1); });
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit.deadline - std::chrono::steady_clock::now());
    const int timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, std::numeric_limits<int>::max()));
    pollfd watched[] = {{descriptor.number(), events, 0}, {stopped.number(), POLLIN, 0}};
    if (::poll(watched, 2, timeout_ms) < 0 && errno != EINTR) return last_os_error();
    if (watched[0].revents != 0) return {};
    if (limit.stop.stop_requested()) return failure(std::errc::operation_canceled);
    if (timeout_ms == 0) return failure(std::errc::timed_out);
  }
}

IoResult<std::size_t> read_some(const FileDescriptor& pipe, std::span<char> buffer, const WaitLimit& limit) {
  if (!pipe.is_open()) return 0;
  TQ_CHECK(await(pipe, POLLIN, limit));
  const ssize_t count = TEMP_FAILURE_RETRY(::read(pipe.number(), buffer.data(), buffer.size()));
  if (count < 0) return last_os_error();
  return count;
}

/// Holds SIGPIPE back on this thread and swallows it, since a library may not change how the process treats it.
ssize_t write_without_sigpipe(const FileDescriptor& pipe, std::string_view bytes) {
  sigset_t sigpipe, previous;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigpipe, &previous);
  const ssize_t written = ::write(pipe.number(), bytes.data(), bytes.size());
  const int cause = errno;
  const timespec at_once{};
  if (written < std::ssize(bytes)) sigtimedwait(&sigpipe, nullptr, &at_once);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = cause;
  return written;
}

Variables variables_for(const Command& command) {
  Variables variables;
  for (char** entry = environ; *entry; ++entry) {
    if (const char* equals = std::strchr(*entry, '='))
      variables.emplace(std::string(*entry, equals - *entry), equals + 1);
  }
  for (const auto& [name, value] : command.environment) {
    variables.erase(name);
    if (value) variables.emplace(name, *value);
  }
  return variables;
}

/// Gives the program as the one who runs it sees it; `seen` says where that lies for us.
IoResult<std::string> locate(const std::string& program, const Variables& variables, const auto& seen) {
  if (program.contains('/')) return program;
  const auto path = variables.find("PATH");
  for (const auto folder : split(path == variables.end() ? std::string_view("/usr/bin:/bin") : path->second, ':')) {
    const auto candidate = std::filesystem::path(folder) / program;
    const auto& here = seen(candidate);
    std::error_code ignored;
    if (!folder.empty() && std::filesystem::is_regular_file(here, ignored) && ::access(here.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return failure(std::errc::no_such_file_or_directory);
}

/// The program, or the host's bubblewrap giving it the host's system folders, and what it is given.
IoResult<std::vector<std::string>> command_line(const Command& command, const Variables& variables) {
  const auto host = command.users_program ? host_system() : std::nullopt;
  if (!host) {
    TQ_TRY(auto program, locate(command.program, variables, std::identity()));
    std::vector<std::string> line{std::move(program), command.program};
    line.append_range(command.arguments);
    return line;
  }
  TQ_TRY(auto program, locate(command.program, variables, from_users_view));
  // Failing here, as posix_spawn would, keeps a missing program from looking like one that failed.
  const auto here = from_users_view(command.working_directory.value_or("") / program);
  if (::access(here.c_str(), X_OK) != 0) return last_os_error();
  // /bin, /lib and the like lead into /usr on the host as in our root.
  const std::string bwrap = *host / "usr/bin/bwrap", usr = *host / "usr", etc = *host / "etc";
  std::vector<std::string> line{bwrap, "bwrap", "--dev-bind", "/", "/"};
  line.append_range(std::to_array<std::string>({"--ro-bind", usr, "/usr", "--ro-bind", etc, "/etc"}));
  line.append_range(std::to_array<std::string>({"--die-with-parent", "--", std::move(program)}));
  line.append_range(command.arguments);
  return line;
}

IoResult<std::vector<char*>> as_c_list(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (std::string& text : texts) {
    if (text.contains('\0')) return failure(std::errc::invalid_argument);
    list.push_back(text.data());
  }
  list.push_back(nullptr);
  return list;
}

/// What the child does between being made and becoming the program.
class SpawnPlan {
 public:
  SpawnPlan() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  SpawnPlan(const SpawnPlan&) = delete;
  ~SpawnPlan() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }

  /// Gives our end of the pipe, if there is one.
  IoResult<FileDescriptor> redirect(int stream, Redirect how) {
    if (how == Redirect::Discard) posix_spawn_file_actions_addopen(&actions_, stream, "/dev/null", O_RDWR, 0);
    if (how != Redirect::Pipe) return FileDescriptor();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return last_os_error();
    const bool child_reads = stream == STDIN_FILENO;
    FileDescriptor ours(ends[child_reads ? 1 : 0]);
    posix_spawn_file_actions_adddup2(&actions_, child_ends_.emplace_back(ends[child_reads ? 0 : 1]).number(), stream);
    if (child_reads) ::fcntl(ours.number(), F_SETFL, O_NONBLOCK);
    return ours;
  }

  IoResult<int> start(const Command& command) {
    const Variables variables = variables_for(command);
    TQ_TRY(auto arguments, command_line(command, variables));
    const std::string program = arguments.front();
    arguments.erase(arguments.begin());
    std::vector<std::string> assignments;
    for (const auto& [name, value] : variables) assignments.push_back(std::format("{}={}", name, value));
    TQ_TRY(const auto argv, as_c_list(arguments));
    TQ_TRY(const auto envp, as_c_list(assignments));

    if (command.working_directory) posix_spawn_file_actions_addchdir_np(&actions_, command.working_directory->c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions_, &attributes_, argv.data(), envp.data());
    if (error != 0) return failure(static_cast<std::errc>(error));
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  std::vector<FileDescriptor> child_ends_;
};

/// Leaves the program unreaped, so that its number names nobody else while we may still signal it.
IoResult<ExitStatus> peek_status(int pid) {
  siginfo_t info{};
  if (TEMP_FAILURE_RETRY(::waitid(P_PID, pid, &info, WEXITED | WNOWAIT)) != 0) return last_os_error();
  return info.si_code == CLD_EXITED ? ExitStatus{.code = info.si_status} : ExitStatus{.signal = info.si_status};
}

}  // namespace

std::string ExitStatus::to_string() const {
  if (code) return std::format("exit status: {}", *code);
  const char* name = sigabbrev_np(signal);
  return name ? std::format("signal: {} (SIG{})", signal, name) : std::format("signal: {}", signal);
}

WaitLimit WaitLimit::within(std::chrono::nanoseconds span, std::stop_token stop) {
  return {std::chrono::steady_clock::now() + span, std::move(stop)};
}

IoResult<std::unique_ptr<ChildProcess>> ChildProcess::spawn(const Command& command) {
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  SpawnPlan plan;
  TQ_TRY(child->input_, plan.redirect(STDIN_FILENO, command.input));
  TQ_TRY(child->output_, plan.redirect(STDOUT_FILENO, command.output));
  TQ_TRY(child->errors_, plan.redirect(STDERR_FILENO, command.errors));
  TQ_TRY(child->pid_, plan.start(command));
  child->exit_notice_ = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, child->pid_, 0)));
  if (!child->exit_notice_.is_open()) return last_os_error();
  return child;
}

ChildProcess::~ChildProcess() {
  if (pid_ == 0) return;
  kill();
  TEMP_FAILURE_RETRY(::waitpid(pid_, nullptr, 0));
}

IoResult<void> ChildProcess::write_input(std::string_view bytes, const WaitLimit& limit) {
  if (!input_.is_open()) return failure(std::errc::broken_pipe);
  while (!bytes.empty()) {
    if (const ssize_t written = write_without_sigpipe(input_, bytes); written >= 0) {
      bytes.remove_prefix(written);
    } else if (errno == EAGAIN) {
      TQ_CHECK(await(input_, POLLOUT, limit));
    } else if (errno != EINTR) {
      return last_os_error();
    }
  }
  return {};
}

IoResult<std::size_t> ChildProcess::read_output(std::span<char> buffer, const WaitLimit& limit) {
  return read_some(output_, buffer, limit);
}

IoResult<std::size_t> ChildProcess::read_errors(std::span<char> buffer, const WaitLimit& limit) {
  return read_some(errors_, buffer, limit);
}

IoResult<ExitStatus> ChildProcess::wait(const WaitLimit& limit) const {
  TQ_CHECK(await(exit_notice_, POLLIN, limit));
  return peek_status(pid_);
}

void ChildProcess::send_signal(int signal) const { ::kill(pid_, signal); }

void ChildProcess::kill() const {
  ::kill(-pid_, SIGKILL);
  // It may have left its group.
  send_signal(SIGKILL);
  static_cast<void>(peek_status(pid_));
}

}  // namespace tq_base
