#pragma once

#include "state/command_error.hpp"
#include "tq_types/providers.hpp"

// The coding assistants' command-line tools, as text providers.
namespace tq_desktop {

struct DetectedCliInfo {
  tq_types::CliRunnerKind kind{};
  std::string display_name;
  /// Empty when the tool was not found.
  std::string binary_path;
  bool available = false;
  std::optional<std::string> version;

  TQ_JSON_RECORD(DetectedCliInfo, kind, display_name, binary_path, available, version)
};

/// One entry for each kind of tool. It only looks at files.
std::vector<DetectedCliInfo> detect_clis_impl();

/// The provider for the installed tool that the user named.
CommandResult<tq_types::ProviderConfig> provider_for_cli(std::string_view name);

}  // namespace tq_desktop
