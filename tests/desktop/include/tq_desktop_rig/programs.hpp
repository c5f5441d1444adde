#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tq_base/process.hpp"

/// Other programs, for tests. Whatever goes wrong here or anywhere else in the rig ends the test.
namespace tq_desktop_rig {

using Process = std::unique_ptr<tq_base::ChildProcess>;

/// Runs a program to its successful end, and gives what it printed.
std::string run(const std::string& program, std::vector<std::string> arguments, std::string_view input = {});

/// What a program printed, or nothing when it failed.
std::optional<std::string> try_run(const std::string& program, std::vector<std::string> arguments);

/// Starts a program that runs until the result is destroyed. Its error output is dropped.
Process start(tq_base::Command command);

/// The next line that a program prints, without its end.
std::string read_line(tq_base::ChildProcess& process);

}  // namespace tq_desktop_rig
