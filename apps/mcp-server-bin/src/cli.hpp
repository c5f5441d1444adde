#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "tq_base/result.hpp"

namespace tarnwick_mcp {

inline constexpr const char* kKeyVariable = "TARNWICK_DB_KEY";

struct CliArgs {
  /// As written. Without one an empty store in memory is served.
  std::optional<std::string> db_path;
  bool read_only = true;
};

struct ShowHelp {};
struct ShowVersion {};
using CliCommand = std::variant<CliArgs, ShowHelp, ShowVersion>;

/// Reads the arguments after the program's name from the left, and stops at a request for help or the version.
tq_base::Result<CliCommand, std::string> parse_cli_args(std::span<const std::string_view> arguments);

std::string_view help_text();

}  // namespace tarnwick_mcp
