#include "tq_e2e/program.hpp"

#include <unistd.h>

#include <iostream>

#include "tq_base/environment.hpp"
#include "tq_test/check.hpp"

namespace tq_e2e {

namespace fs = std::filesystem;
using tq_test::must;

fs::path data_dir() {
  return fs::path(must(tq_base::environment_variable("HOME"))) / ".local/share/app.quelvo.desktop";
}

fs::path launcher() { return tq_test::built_program("Quelvo").parent_path().parent_path() / "start-quelvo"; }

Program::Program(std::vector<std::string> arguments, std::map<std::string, std::optional<std::string>> environment,
                 const fs::path& program) {
  // Into a file, since a pipe that nobody reads would fill up and stop the program.
  arguments.insert(arguments.begin(), {"-c", R"(exec "$@" >>"$0" 2>&1)", folder_.write("errors", ""), program});
  process_ = tq_desktop_rig::start({.program = "sh", .arguments = arguments, .environment = std::move(environment)});
}

Program::~Program() {
  if (testing::Test::HasFailure() || std::uncaught_exceptions() > 0) std::cerr << "Quelvo wrote:\n" << errors();
}

std::string Program::errors() const { return tq_base::read_file(folder_ / "errors").value_or(""); }

std::string Program::end_by(int signal) const {
  process_->send_signal(signal);
  return await_exit();
}

std::string Program::await_exit() const {
  return must(process_->wait(tq_base::WaitLimit::within(std::chrono::seconds(60)))).to_string();
}

namespace {

bool is_zombie(int pid) {
  const auto status = tq_base::read_file(fs::path("/proc") / std::to_string(pid) / "stat").value_or("");
  const auto end_of_name = status.rfind(')');
  return end_of_name != std::string::npos && status.substr(end_of_name + 2, 1) == "Z";
}

}  // namespace

std::vector<int> processes_of(int group) {
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const int pid = std::atoi(entry.path().filename().c_str());
    if (pid > 0 && ::getpgid(pid) == group && !is_zombie(pid)) found.push_back(pid);
  }
  return found;
}

}  // namespace tq_e2e
