#pragma once

#include "tq_desktop_rig/programs.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_e2e {

/// Where the program keeps its data, in this test's home folder.
std::filesystem::path data_dir();

/// build/start-quelvo, which starts Quelvo as a user's `Quelvo` command does.
std::filesystem::path launcher();

/// One run of build/bin/Quelvo, or of another program such as the launcher, on whatever desktop the test has made.
/// It is killed with this object.
class Program {
 public:
  explicit Program(std::vector<std::string> arguments = {},
                   std::map<std::string, std::optional<std::string>> environment = {},
                   const std::filesystem::path& program = tq_test::built_program("Quelvo"));
  /// Prints what the program wrote when the test has failed.
  ~Program();

  /// Also the process group, which holds the web view's processes.
  int pid() const { return process_->pid(); }
  /// What it has printed so far, on either stream.
  std::string errors() const;

  /// Both wait for the end, and give it as "exit status: 0".
  std::string end_by(int signal) const;
  std::string await_exit() const;

 private:
  tq_test::TempDir folder_;
  tq_desktop_rig::Process process_;
};

/// The live processes of a group.
std::vector<int> processes_of(int group);

}  // namespace tq_e2e
