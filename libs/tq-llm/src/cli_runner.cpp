#include "tq_llm/cli_runner.hpp"

#include <algorithm>
#include <array>
#include <format>

#include "cli_programs.hpp"
#include "gated_call.hpp"
#include "model_reply.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/host_system.hpp"
#include "tq_base/process.hpp"
#include "tq_base/unicode.hpp"

namespace tq_llm {
namespace {

namespace fs = std::filesystem;
using tq_base::RunError;
using tq_types::CliRunnerKind;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

constexpr std::size_t kKeptErrorBytes = 16384;
constexpr std::size_t kShownErrorChars = 512;
constexpr auto kShells =
    std::to_array<std::string_view>({"sh", "bash", "zsh", "fish", "dash", "csh", "tcsh", "ksh", "ash", "pwsh",
                                     "powershell", "powershell.exe", "cmd", "cmd.exe"});

std::string shown(const fs::path& path) { return tq_base::to_utf8_lossy(path.native()); }

std::string normalize_cli_basename(const fs::path& program) {
  constexpr std::string_view kExtension = ".exe";
  std::string name = tq_base::ascii::lowercased(program.filename().native());
  if (name.ends_with(kExtension)) name.resize(name.size() - kExtension.size());
  return name;
}

bool is_in_allowlist(const fs::path& program, std::span<const fs::path> allowlist) {
  std::error_code ignored;
  const auto canonical = [&](const fs::path& path) { return fs::canonical(tq_base::from_users_view(path), ignored); };
  const fs::path resolved = canonical(program);
  return std::ranges::any_of(allowlist, [&](const fs::path& allowed) {
    return allowed == program || (!resolved.empty() && canonical(allowed) == resolved);
  });
}

TqResult<void> ensure_expected_or_allowlisted(const CliRunnerConfig& config) {
  const auto expected = expected_program_names(config.kind);
  if (std::ranges::contains(expected, normalize_cli_basename(config.binary_path))) return {};
  if (is_in_allowlist(config.binary_path, config.allowlist)) return {};
  if (config.kind == CliRunnerKind::Custom) {
    return fail(TqError::ProviderConfig,
                std::format("custom CLI binary '{}' is not in the explicit allowlist", shown(config.binary_path)));
  }
  return fail(TqError::ProviderConfig, std::format("CLI runner '{}' expected binary in {}, got '{}'", config.id,
                                                   expected, shown(config.binary_path)));
}

/// What makes each tool read its prompt from standard input and print plain text.
std::vector<std::string> default_arguments(const CliRunnerConfig& config) {
  if (config.kind == CliRunnerKind::Codex) return {"exec", "-"};
  const std::string name = normalize_cli_basename(config.binary_path);
  const bool has_print_mode = config.kind == CliRunnerKind::Claude ||
                              (config.kind == CliRunnerKind::Gemini && (name == "agy" || name == "antigravity"));
  if (has_print_mode) return {"-p", "--output-format", "text"};
  return {};
}

std::vector<std::string> build_argv(const CliRunnerConfig& config) {
  std::vector<std::string> arguments;
  if (config.use_default_args) arguments = default_arguments(config);
  arguments.append_range(config.extra_args);
  return arguments;
}

std::string describe(const RunError& error, const CliRunnerConfig& config) {
  switch (error.kind) {
    case RunError::Kind::NotStarted:
      return std::format("failed to spawn CLI runner '{}': {}", config.id, error.cause.message());
    case RunError::Kind::TimedOut:
      return std::format("CLI runner '{}' timed out after {}ms", config.id, config.timeout.count());
    case RunError::Kind::Cancelled: return std::format("CLI runner '{}' was cancelled", config.id);
    case RunError::Kind::OutputTooLarge:
      return std::format("CLI runner '{}' stdout exceeded {} byte limit", config.id, config.max_output_bytes);
    case RunError::Kind::WritingInput:
      return std::format("failed writing stdin to CLI runner '{}': {}", config.id, error.cause.message());
    case RunError::Kind::ReadingOutput:
      return std::format("failed reading stdout from CLI runner '{}': {}", config.id, error.cause.message());
    case RunError::Kind::ReadingErrors:
      return std::format("failed reading stderr from CLI runner '{}': {}", config.id, error.cause.message());
    case RunError::Kind::Waiting:
      return std::format("CLI runner '{}' wait failed: {}", config.id, error.cause.message());
  }
  std::unreachable();
}

TqResult<std::string> reply_of(tq_base::RunOutput run, std::string_view id) {
  if (!run.status.success()) {
    const std::string code = run.status.code ? std::format("Some({})", *run.status.code) : "None";
    const std::string errors = tq_base::to_utf8_lossy(run.errors);
    return fail(TqError::Inference, std::format("CLI runner '{}' exited with status {}: {}", id, code,
                                                tq_base::first_chars(tq_base::trim(errors), kShownErrorChars)));
  }
  if (!tq_base::is_valid_utf8(run.output)) {
    return fail(TqError::Inference,
                std::format("CLI runner '{}' emitted non-UTF-8 output: invalid UTF-8 sequence", id));
  }
  return std::move(run.output);
}

}  // namespace

TqResult<CliRunnerConfig> CliRunnerConfig::from_provider_config(const tq_types::ProviderConfig& config,
                                                                std::vector<fs::path> allowlist) {
  const auto* runner = config.as<tq_types::ProviderConfig::CliRunner>();
  if (!runner)
    return fail(TqError::ProviderConfig, std::format("expected CliRunner provider config, got '{}'", config.id));
  return CliRunnerConfig{.id = config.id,
                         .display_name = config.display_name,
                         .kind = runner->kind,
                         .binary_path = runner->binary_path,
                         .extra_args = runner->extra_args,
                         .allowlist = std::move(allowlist),
                         .timeout = std::chrono::seconds(std::max(runner->timeout_secs, 1u)),
                         .use_default_args = runner->kind != CliRunnerKind::Custom};
}

TqResult<void> validate_cli_config(const CliRunnerConfig& config) {
  const auto refuse = [&](std::string_view fault) {
    return fail(TqError::ProviderConfig, std::format("CLI runner '{}' {}", config.id, fault));
  };
  const auto has_nul = [](std::string_view text) { return text.contains('\0'); };
  const std::string& program = config.binary_path.native();
  if (tq_base::is_blank(program) || has_nul(program)) return refuse("has empty or invalid binary_path");
  if (config.max_output_bytes == 0) return refuse("max_output_bytes must be > 0");
  if (std::ranges::any_of(config.extra_args, has_nul)) return refuse("extra_args contains NUL byte");
  if (std::ranges::contains(kShells, normalize_cli_basename(config.binary_path))) {
    return fail(TqError::ProviderConfig, std::format("shell binary '{}' is forbidden in CliRunnerProvider",
                                                     shown(config.binary_path.filename())));
  }
  return ensure_expected_or_allowlisted(config);
}

TqResult<CliRunnerProvider> CliRunnerProvider::create(CliRunnerConfig config) {
  TQ_CHECK(validate_cli_config(config));
  return CliRunnerProvider(std::move(config));
}

TqResult<CliRunnerProvider> CliRunnerProvider::from_provider_config(const tq_types::ProviderConfig& config,
                                                                    std::vector<fs::path> allowlist) {
  return CliRunnerConfig::from_provider_config(config, std::move(allowlist)).and_then(create);
}

CliRunnerProvider CliRunnerProvider::with_outbound_gate(std::shared_ptr<const CloudOutboundGate> gate) const {
  CliRunnerProvider gated = *this;
  gated.outbound_gate_ = std::move(gate);
  return gated;
}

TqResult<std::string> CliRunnerProvider::complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                         std::stop_token stop) const {
  return send_prompt(system_prompt, user_prompt, std::move(stop)).and_then([&](const std::string& reply) {
    return usable_reply(reply, user_prompt, std::format("CLI runner '{}'", config_.id));
  });
}

TqResult<std::string> CliRunnerProvider::send_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                     std::stop_token stop) const {
  // A symbolic link may lead elsewhere by now.
  TQ_CHECK(validate_cli_config(config_));
  const GatedCall call(outbound_gate_.get(), stop);
  if (outbound_gate_ && outbound_gate_->outbound_blocked()) return fail(TqError::AirGappedViolation);
  return call.outcome(run_tool(system_prompt, user_prompt, call.stop()));
}

TqResult<std::string> CliRunnerProvider::run_tool(std::string_view system_prompt, std::string_view user_prompt,
                                                  std::stop_token stop) const {
  if (stop.stop_requested()) return fail(TqError::Inference, describe({RunError::Kind::Cancelled}, config_));

  const std::string payload =
      tq_base::is_blank(system_prompt) ? std::string(user_prompt) : std::format("{}\n\n{}", system_prompt, user_prompt);
  auto run =
      tq_base::run_process({.program = config_.binary_path, .arguments = build_argv(config_), .users_program = true},
                           {.input = payload,
                            .limit = tq_base::WaitLimit::within(config_.timeout, std::move(stop)),
                            .max_output_bytes = config_.max_output_bytes,
                            .kept_error_bytes = kKeptErrorBytes});
  if (!run) return fail(TqError::Inference, describe(run.error(), config_));
  return reply_of(*std::move(run), config_.id);
}

TqResult<void> CliRunnerProvider::check_binary_ready() const {
  TQ_CHECK(validate_cli_config(config_));
  const fs::path& program = config_.binary_path;
  const auto holds_program = [&](const fs::path& folder) { return is_executable(folder / program); };
  if (is_executable(program)) return {};
  if (!program.has_parent_path() && std::ranges::any_of(cli_search_paths(), holds_program)) return {};
  return fail(TqError::ProviderConfig, std::format("CLI binary '{}' for runner '{}' was not found or is not executable",
                                                   shown(program), config_.id));
}

std::string CliRunnerProvider::model_id() const { return std::format("cli:{}", tq_base::enum_name(config_.kind)); }

}  // namespace tq_llm
