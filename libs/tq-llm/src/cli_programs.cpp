#include "cli_programs.hpp"

#include <algorithm>
#include <array>

#include "tq_base/environment.hpp"
#include "tq_base/host_system.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_llm/cli_runner.hpp"

namespace tq_llm {
namespace {

namespace fs = std::filesystem;
using tq_types::CliRunnerKind;

std::vector<fs::path> install_folders() {
  std::vector<fs::path> folders;
  const std::string home = tq_base::environment_variable("HOME").value_or("");
  if (tq_base::is_valid_utf8(home) && !tq_base::is_blank(home)) {
    for (const char* folder : {".local/bin", ".cargo/bin", ".npm-global/bin", ".bun/bin", "bin"})
      folders.push_back(fs::path(tq_base::trim(home)) / folder);
  }
  folders.insert(folders.end(), {"/opt/homebrew/bin", "/usr/local/bin", "/home/linuxbrew/.linuxbrew/bin"});
  return folders;
}

std::optional<DetectedCli> find_tool(CliRunnerKind kind, const fs::path& folder) {
  for (const std::string_view name : expected_program_names(kind)) {
    if (is_executable(folder / name)) return DetectedCli{std::string(name), folder / name, kind};
  }
  return std::nullopt;
}

}  // namespace

std::span<const std::string_view> expected_program_names(CliRunnerKind kind) {
  static constexpr auto kClaude = std::to_array<std::string_view>({"claude"});
  static constexpr auto kGemini = std::to_array<std::string_view>({"gemini", "agy", "antigravity"});
  static constexpr auto kCodex = std::to_array<std::string_view>({"codex"});
  switch (kind) {
    case CliRunnerKind::Claude: return kClaude;
    case CliRunnerKind::Gemini: return kGemini;
    case CliRunnerKind::Codex: return kCodex;
    case CliRunnerKind::Custom: break;
  }
  return {};
}

bool is_executable(const fs::path& path) {
  constexpr auto kExecuteBits = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  std::error_code ignored;
  const fs::file_status status = fs::status(tq_base::from_users_view(path), ignored);
  return fs::is_regular_file(status) && (status.permissions() & kExecuteBits) != fs::perms::none;
}

std::vector<fs::path> cli_search_paths() {
  std::vector<fs::path> folders;
  const std::string path = tq_base::environment_variable("PATH").value_or("");
  for (const std::string_view folder : tq_base::split(path, ':')) {
    // An empty entry would offer whatever lies in the working directory.
    if (!folder.empty()) folders.emplace_back(folder);
  }
  const auto with_final_slash = [](const fs::path& folder) { return folder / ""; };
  for (const fs::path& folder : install_folders()) {
    if (!std::ranges::contains(folders, with_final_slash(folder), with_final_slash)) folders.push_back(folder);
  }
  return folders;
}

std::vector<DetectedCli> detect_available_clis() { return detect_available_clis_in_paths(cli_search_paths(), {}); }

std::vector<DetectedCli> detect_available_clis_in_paths(std::span<const fs::path> folders,
                                                        std::span<const fs::path> extra_programs) {
  std::vector<DetectedCli> found;
  for (const fs::path& folder : folders) {
    for (const auto kind : {CliRunnerKind::Claude, CliRunnerKind::Gemini, CliRunnerKind::Codex}) {
      if (std::ranges::contains(found, kind, &DetectedCli::kind)) continue;
      if (auto tool = find_tool(kind, folder)) found.push_back(*std::move(tool));
    }
  }
  for (const fs::path& program : extra_programs) {
    if (!is_executable(program)) continue;
    const std::string name = program.filename();
    found.push_back({tq_base::is_valid_utf8(name) ? name : "custom", program, CliRunnerKind::Custom});
  }
  return found;
}

}  // namespace tq_llm
