#pragma once

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tq_llm/provider.hpp"
#include "tq_types/providers.hpp"

namespace tq_llm {

struct CliRunnerConfig {
  std::string id;
  std::string display_name;
  tq_types::CliRunnerKind kind{};
  /// A bare name is sought on `PATH`.
  std::filesystem::path binary_path;
  std::vector<std::string> extra_args;
  /// Programs that may run although they lack the kind's name; the only ones that the custom kind may run.
  std::vector<std::filesystem::path> allowlist;
  std::chrono::milliseconds timeout{};
  std::uint64_t max_output_bytes = 256 * 1024;
  bool use_default_args = true;

  static tq_types::TqResult<CliRunnerConfig> from_provider_config(const tq_types::ProviderConfig& config,
                                                                  std::vector<std::filesystem::path> allowlist = {});
};

/// Refuses shells, and programs that are neither named as their kind expects nor in the allowlist.
tq_types::TqResult<void> validate_cli_config(const CliRunnerConfig& config);

/// A coding assistant's command-line tool as a model: the prompt goes to its standard input, never into its
/// arguments, and its standard output is the reply. No process outlives a call.
class CliRunnerProvider final : public PromptedProvider {
 public:
  static tq_types::TqResult<CliRunnerProvider> create(CliRunnerConfig config);
  static tq_types::TqResult<CliRunnerProvider> from_provider_config(const tq_types::ProviderConfig& config,
                                                                    std::vector<std::filesystem::path> allowlist = {});
  /// The tool talks to its service, so it starts only while the gate is open; closing the gate ends the tool, and its
  /// reply is not used after that.
  [[nodiscard]] CliRunnerProvider with_outbound_gate(std::shared_ptr<const CloudOutboundGate> gate) const;

  std::string_view id() const override { return config_.id; }
  /// The tool talks to its own service.
  bool is_remote() const override { return true; }
  /// The reply without the fences and escapes of ours that the model echoed.
  tq_types::TqResult<std::string> complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                  std::stop_token stop) const override;

  tq_types::TqResult<void> check_binary_ready() const;

 private:
  tq_types::TqResult<std::string> send_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                              std::stop_token stop) const;
  tq_types::TqResult<std::string> run_tool(std::string_view system_prompt, std::string_view user_prompt,
                                           std::stop_token stop) const;
  explicit CliRunnerProvider(CliRunnerConfig config) : config_(std::move(config)) {}

  std::string model_id() const override;
  tq_types::TqResult<void> probe_readiness(std::stop_token) const override { return check_binary_ready(); }

  CliRunnerConfig config_;
  std::shared_ptr<const CloudOutboundGate> outbound_gate_;
};

struct DetectedCli {
  std::string binary_name;
  std::filesystem::path binary_path;
  tq_types::CliRunnerKind kind{};

  bool operator==(const DetectedCli&) const = default;
};

/// `PATH`, then the usual install folders that a desktop session's `PATH` often lacks.
std::vector<std::filesystem::path> cli_search_paths();

/// At most one tool of each kind: the first that the search finds.
std::vector<DetectedCli> detect_available_clis();
/// Each extra program that is executable follows, as the custom kind.
std::vector<DetectedCli> detect_available_clis_in_paths(std::span<const std::filesystem::path> folders,
                                                        std::span<const std::filesystem::path> extra_programs);

}  // namespace tq_llm
