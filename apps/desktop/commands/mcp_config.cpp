#include "commands/mcp_config.hpp"

#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

namespace fs = std::filesystem;

bool is_program(const fs::path& path) {
  std::error_code ignored;
  const auto status = fs::status(path, ignored);
  constexpr auto kExecutable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return fs::is_regular_file(status) && (status.permissions() & kExecutable) != fs::perms::none;
}

std::optional<fs::path> helper_beside(const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  if (const auto helper = folder / "tarnwick-mcp"; is_program(helper)) return helper;
  if (const auto helper = folder.parent_path() / "tarnwick-mcp"; folder.filename() == "deps" && is_program(helper))
    return helper;
  return std::nullopt;
}

}  // namespace

CommandResult<std::string> local_mcp_config(const fs::path& executable, const fs::path& database) {
  if (executable.empty()) return refuse("Could not locate Quelvo");
  const auto helper = helper_beside(executable);
  if (!helper) return refuse("Quelvo's MCP helper is missing. Install the latest complete Quelvo app.");

  std::error_code error;
  const std::string command = fs::canonical(*helper, error);
  if (error || !tq_base::is_valid_utf8(command)) return refuse("Could not resolve MCP helper path");
  const std::string database_path = fs::canonical(database, error);
  if (error) return refuse("Could not resolve Quelvo database path");

  const Json server =
      Json::object({{"args", Json::array({"--db-path", database_path, "--read-only"})}, {"command", command}});
  return Json::object({{"mcpServers", Json::object({{"quelvo", server}})}}).dump_pretty();
}

}  // namespace tq_desktop
