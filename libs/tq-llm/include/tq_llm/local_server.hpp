#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tq_llm/provider.hpp"
#include "tq_types/providers.hpp"

namespace tq_llm {

class ApiClient;

struct LocalServerConfig {
  std::string id;
  std::string display_name;
  tq_types::LocalServerKind kind{};
  tq_base::Url endpoint;
  std::string model_name;
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(3);
  /// For the whole exchange, the reply's body included.
  std::chrono::milliseconds request_timeout = std::chrono::seconds(60);
  float temperature = 0.2f;
  bool air_gapped = false;

  static tq_types::TqResult<LocalServerConfig> from_provider_config(const tq_types::ProviderConfig& config,
                                                                    bool air_gapped);
};

struct LocalModelInfo {
  std::string name;
  /// In bytes.
  std::optional<std::uint64_t> size;
  std::optional<std::string> owned_by;

  bool operator==(const LocalModelInfo&) const = default;
};

/// The output limit of a request to a model server that the user runs, sized from the prompt with a floor and a cap.
std::uint32_t local_output_token_limit(std::string_view user_prompt);

/// A model server that the user runs: Ollama by its own API, any other by OpenAI's. In Hollin Mode every call needs a
/// loopback endpoint, and an Ollama model must be one that is stored on this machine. Every request is bounded by
/// `local_output_token_limit`, and a reply that the limit cut, or that is longer than the limit allows, is an error of
/// its own (`is_cut_reply`); no body is read past what its request can need. Errors name the server and its address,
/// and say what went wrong in the user's words.
class LocalServerProvider final : public PromptedProvider {
 public:
  static tq_types::TqResult<LocalServerProvider> create(LocalServerConfig config);
  static tq_types::TqResult<LocalServerProvider> from_provider_config(const tq_types::ProviderConfig& config,
                                                                      bool air_gapped);
  /// For a server on another machine, which is then reached only while the gate is open: closing it ends the request,
  /// and no reply is used after that. One on this machine never asks it.
  [[nodiscard]] LocalServerProvider with_outbound_gate(std::shared_ptr<const CloudOutboundGate> gate) const;

  std::string_view id() const override { return config_.id; }
  bool is_remote() const override;
  /// The reply without the fences and escapes of ours that the model echoed.
  tq_types::TqResult<std::string> complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                  std::stop_token stop) const override;

  /// In the server's order.
  tq_types::TqResult<std::vector<LocalModelInfo>> discover_models(std::stop_token stop = {}) const;

 private:
  tq_types::TqResult<std::string> send_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                              std::stop_token stop) const;
  LocalServerProvider(LocalServerConfig config, std::shared_ptr<const ApiClient> client);

  std::string model_id() const override { return config_.model_name; }
  tq_types::TqResult<void> probe_readiness(std::stop_token stop) const override;

  bool is_ollama() const { return config_.kind == tq_types::LocalServerKind::Ollama; }
  tq_types::TqResult<void> ensure_model_is_local_when_air_gapped(const std::stop_token& stop) const;

  LocalServerConfig config_;
  std::shared_ptr<const ApiClient> client_;
  std::shared_ptr<const CloudOutboundGate> outbound_gate_;
};

}  // namespace tq_llm
