#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tq_base/json_record.hpp"
#include "tq_types/secret.hpp"

namespace tq_types {

enum class CloudProviderKind { OpenAi, Anthropic, Groq, Deepgram, AssemblyAi, OpenRouter, CustomHttps };
TQ_ENUM_NAMES(CloudProviderKind, "open_ai", "anthropic", "groq", "deepgram", "assembly_ai", "open_router",
              "custom_https")

enum class LocalEngineKind { WhisperCpp, SherpaOnnx, FluidAudioCoreMl, AppleSpeechAnalyzer, LlamaCpp, MlxLocal };
TQ_ENUM_NAMES(LocalEngineKind, "whisper_cpp", "sherpa_onnx", "fluid_audio_core_ml", "apple_speech_analyzer",
              "llama_cpp", "mlx_local")

enum class LocalServerKind { Ollama, LmStudio, OpenAiCompatible };
TQ_ENUM_NAMES(LocalServerKind, "ollama", "lm_studio", "open_ai_compatible")

enum class CliRunnerKind { Claude, Gemini, Codex, Custom };
TQ_ENUM_NAMES(CliRunnerKind, "claude", "gemini", "codex", "custom")

/// Where a model runs and how it is reached.
struct ProviderConfig {
  /// A model file run inside the application.
  struct LocalModel {
    static constexpr std::string_view kJsonTag = "local_model";
    LocalEngineKind engine{};
    std::string model_id;
    std::string local_path;
    std::string sha256;
    bool use_gpu_metal = false;

    bool operator==(const LocalModel&) const = default;
    TQ_JSON_RECORD(LocalModel, engine, model_id, local_path, sha256, use_gpu_metal)
  };

  struct LocalServer {
    static constexpr std::string_view kJsonTag = "local_server";
    LocalServerKind kind{};
    tq_base::Url endpoint;
    std::string model_name;

    bool operator==(const LocalServer&) const = default;
    TQ_JSON_RECORD(LocalServer, kind, endpoint, model_name)
  };

  /// A coding assistant's command-line tool, run as a child process.
  struct CliRunner {
    static constexpr std::string_view kJsonTag = "cli_runner";
    CliRunnerKind kind{};
    std::string binary_path;
    std::vector<std::string> extra_args;
    std::uint32_t timeout_secs = 0;

    bool operator==(const CliRunner&) const = default;
    TQ_JSON_RECORD(CliRunner, kind, binary_path, extra_args, timeout_secs)
  };

  /// A cloud service reached with the user's own key.
  struct ByokCloud {
    static constexpr std::string_view kJsonTag = "byok_cloud";
    CloudProviderKind kind{};
    tq_base::Url endpoint;
    std::string model_name;
    KeychainRef keychain_ref;

    bool operator==(const ByokCloud&) const = default;
    TQ_JSON_RECORD(ByokCloud, kind, endpoint, model_name, keychain_ref)
  };

  struct McpClient {
    static constexpr std::string_view kJsonTag = "mcp_client";
    std::string server_command;
    std::vector<std::string> server_args;
    bool require_confirmation = false;
    bool is_remote = false;

    bool operator==(const McpClient&) const = default;
    TQ_JSON_RECORD(McpClient, server_command, server_args, require_confirmation, is_remote)
  };

  std::string id;
  std::string display_name;
  // Spelled out, since clang finds no default constructor for a variant of classes nested here.
  std::variant<LocalModel, LocalServer, CliRunner, ByokCloud, McpClient> backend = LocalModel();

  /// Null when the back end is another.
  template <class Backend>
  const Backend* as() const {
    return std::get_if<Backend>(&backend);
  }

  /// Whether using it sends data off the machine. False for a command-line tool, whose own traffic we cannot see.
  bool requires_external_network() const;

  bool operator==(const ProviderConfig&) const = default;

  static constexpr std::string_view kJsonName = "ProviderConfig";
  void json_fields(auto& fields) {
    fields.add_tag("backend", backend);
    fields.add("id", id);
    fields.add("display_name", display_name);
    fields.add_alternative(backend);
  }
};

}  // namespace tq_types
