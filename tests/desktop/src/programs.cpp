#include "tq_desktop_rig/programs.hpp"

#include "tq_test/check.hpp"

namespace tq_desktop_rig {
namespace {

tq_base::WaitLimit patience() { return tq_base::WaitLimit::within(std::chrono::seconds(90)); }

tq_base::RunOutput run_to_end(const std::string& program, std::vector<std::string> arguments, std::string_view input) {
  auto result = tq_base::run_process(
      {.program = program, .arguments = std::move(arguments), .environment = {{"LC_ALL", "C.UTF-8"}}},
      {.input = input, .limit = patience()});
  if (!result) tq_test::abandon(program + " did not run to its end: " + result.error().cause.message());
  return std::move(*result);
}

}  // namespace

std::string run(const std::string& program, std::vector<std::string> arguments, std::string_view input) {
  auto result = run_to_end(program, std::move(arguments), input);
  if (!result.status.success()) tq_test::abandon(program + ": " + result.status.to_string() + ": " + result.errors);
  return std::move(result.output);
}

std::optional<std::string> try_run(const std::string& program, std::vector<std::string> arguments) {
  auto result = run_to_end(program, std::move(arguments), {});
  if (!result.status.success()) return std::nullopt;
  return std::move(result.output);
}

Process start(tq_base::Command command) {
  command.errors = tq_base::Redirect::Discard;
  auto process = tq_base::ChildProcess::spawn(command);
  if (!process) tq_test::abandon(command.program + " did not start: " + process.error().message());
  return std::move(*process);
}

std::string read_line(tq_base::ChildProcess& process) {
  const auto limit = patience();
  std::string line;
  for (char next = 0;; line += next) {
    if (tq_test::must(process.read_output({&next, 1}, limit)) == 0) tq_test::abandon("a program ended too early");
    if (next == '\n') return line;
  }
}

}  // namespace tq_desktop_rig
