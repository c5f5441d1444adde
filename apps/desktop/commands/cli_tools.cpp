#include "commands/cli_tools.hpp"

#include <algorithm>
#include <format>

#include "tq_base/ascii.hpp"
#include "tq_llm/cli_runner.hpp"

namespace tq_desktop {
namespace {

using tq_llm::DetectedCli;
using tq_types::CliRunnerKind;

constexpr std::uint32_t kRunTimeoutSecs = 30;

bool is_antigravity(std::string_view name) { return name == "agy" || name == "antigravity"; }

std::optional<CliRunnerKind> kind_named(std::string_view name) {
  if (name == "claude") return CliRunnerKind::Claude;
  if (name == "gemini" || is_antigravity(name)) return CliRunnerKind::Gemini;
  if (name == "codex") return CliRunnerKind::Codex;
  return std::nullopt;
}

std::string plain_name(CliRunnerKind kind) { return tq_base::enum_debug_name(kind) + " CLI"; }

std::string name_of(const DetectedCli& tool, std::string otherwise) {
  return is_antigravity(tool.binary_name) ? std::format("Antigravity CLI ({})", tool.binary_name)
                                          : std::move(otherwise);
}

}  // namespace

std::vector<DetectedCliInfo> detect_clis_impl() {
  const auto tools = tq_llm::detect_available_clis();
  std::vector<DetectedCliInfo> infos;
  for (const auto kind : {CliRunnerKind::Claude, CliRunnerKind::Gemini, CliRunnerKind::Codex}) {
    const std::string name = kind == CliRunnerKind::Gemini ? "Gemini / Antigravity CLI" : plain_name(kind);
    const auto tool = std::ranges::find(tools, kind, &DetectedCli::kind);
    infos.push_back(tool == tools.end()
                        ? DetectedCliInfo{kind, name}
                        : DetectedCliInfo{kind, name_of(*tool, name), tool->binary_path.string(), true});
  }
  return infos;
}

CommandResult<tq_types::ProviderConfig> provider_for_cli(std::string_view name) {
  const std::string lowercased = tq_base::ascii::lowercased(name);
  const auto kind = kind_named(lowercased);
  if (!kind) return refuse(std::format("unsupported CLI runner '{}'", lowercased));
  const auto tools = tq_llm::detect_available_clis();
  const auto tool = std::ranges::find(tools, *kind, &DetectedCli::kind);
  if (tool == tools.end()) return refuse(std::format("CLI runner '{}' is not installed on PATH", name));
  return tq_types::ProviderConfig{
      "cli_" + lowercased, name_of(*tool, plain_name(*kind)),
      tq_types::ProviderConfig::CliRunner{
          .kind = *kind, .binary_path = tool->binary_path.string(), .timeout_secs = kRunTimeoutSecs}};
}

}  // namespace tq_desktop
