#include "cli.hpp"

#include <format>

#include "tq_base/unicode.hpp"

namespace tarnwick_mcp {
namespace {

using Arguments = std::span<const std::string_view>;
template <class T>
using Parsed = tq_base::Result<T, std::string>;

constexpr std::string_view kJoinedPathOption = "--db-path=";

Parsed<std::string_view> take_argument(Arguments& rest) {
  const std::string_view argument = rest.front();
  rest = rest.subspan(1);
  if (tq_base::is_valid_utf8(argument)) return argument;
  return std::unexpected(std::format("argument '{}' is not valid UTF-8", tq_base::to_utf8_lossy(argument)));
}

Parsed<std::string_view> take_path(Arguments& rest) {
  if (rest.empty()) return std::unexpected("--db-path requires a filesystem path argument");
  TQ_TRY(const std::string_view path, take_argument(rest));
  if (path.starts_with('-')) return std::unexpected(std::format("--db-path expects a path, got flag '{}'", path));
  return path;
}

}  // namespace

Parsed<CliCommand> parse_cli_args(Arguments arguments) {
  CliArgs args;
  bool asked_read_only = false;
  while (!arguments.empty()) {
    TQ_TRY(const std::string_view argument, take_argument(arguments));
    if (argument == "-h" || argument == "--help") return ShowHelp{};
    if (argument == "-V" || argument == "--version") return ShowVersion{};
    if (argument == "--db-path") {
      TQ_TRY(args.db_path, take_path(arguments));
    } else if (argument.starts_with(kJoinedPathOption)) {
      if (argument == kJoinedPathOption) return std::unexpected("--db-path= must not be empty");
      args.db_path = argument.substr(kJoinedPathOption.size());
    } else if (argument == "--read-only") {
      asked_read_only = true;
    } else if (argument == "--allow-writes") {
      args.read_only = false;
    } else {
      return std::unexpected(std::format("unknown argument '{}'. Run with --help for usage.", argument));
    }
  }
  if (asked_read_only && !args.read_only) {
    return std::unexpected("--read-only and --allow-writes cannot be used together");
  }
  return args;
}

std::string_view help_text() {
  return R"(tarnwick-mcp — Tarnwick standalone MCP stdio server

USAGE:
tarnwick-mcp [OPTIONS]

OPTIONS:
--db-path <PATH>   Path to an existing SQLCipher-encrypted Quelvo database
(the helper never creates one)
--read-only        Mutating tools are refused. This is the default.
--allow-writes     Allow mutating tools (e.g. add_dictionary_term)
-h, --help         Print help information
-V, --version      Print version information

ENVIRONMENT:
TARNWICK_DB_KEY  Optional override key for headless SQLCipher opening
(otherwise the key Quelvo already stored is loaded;
the helper never generates one)
)";
}

}  // namespace tarnwick_mcp
