#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "tq_llm/provider.hpp"
#include "tq_types/providers.hpp"

namespace tq_llm {

class ApiClient;

/// Asked for the API key on every call, from any thread.
class SecretResolver {
 public:
  virtual ~SecretResolver() = default;
  virtual tq_types::TqResult<tq_types::EphemeralSecret> resolve_secret(
      const tq_types::KeychainRef& reference) const = 0;
};

enum class ByokDialect { OpenAi, Anthropic, Groq, Gemini, OpenRouter, Custom };

struct ByokCloudConfig {
  std::string id;
  std::string display_name;
  tq_base::Url endpoint;
  std::string model_name;
  tq_types::KeychainRef keychain_ref;
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(5);
  /// For the whole exchange, the reply's body included.
  std::chrono::milliseconds request_timeout = std::chrono::seconds(60);
  std::uint32_t max_tokens = 2048;
  float temperature = 0.2f;
  bool air_gapped = false;
  /// Asks the service neither to keep the data nor to train on it.
  bool zero_data_retention = true;
  ByokDialect dialect = ByokDialect::Custom;

  static tq_types::TqResult<ByokCloudConfig> from_provider_config(const tq_types::ProviderConfig& config,
                                                                  bool air_gapped);
};

/// A cloud model reached with the user's own key, which is held only for the call. No error holds the key, the URL,
/// the prompt or the reply. A reply longer than `max_tokens` allows is a cut reply (`is_cut_reply`), and its body is
/// not read past that. The health probe sends nothing.
class ByokCloudProvider final : public PromptedProvider {
 public:
  static tq_types::TqResult<ByokCloudProvider> create(ByokCloudConfig config,
                                                      std::shared_ptr<const SecretResolver> resolver);
  /// The gate is asked before the key is fetched, and again before the request leaves; closing it ends the request,
  /// and no reply is used after that.
  [[nodiscard]] ByokCloudProvider with_outbound_gate(std::shared_ptr<const CloudOutboundGate> gate) const;

  std::string_view id() const override { return config_.id; }
  bool is_remote() const override;
  /// The reply without the fences and escapes of ours that the model echoed.
  tq_types::TqResult<std::string> complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                  std::stop_token stop) const override;

  tq_types::TqResult<void> ensure_outbound_allowed() const;

 private:
  tq_types::TqResult<std::string> send_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                              std::stop_token stop) const;
  ByokCloudProvider(ByokCloudConfig config, std::shared_ptr<const ApiClient> client,
                    std::shared_ptr<const SecretResolver> resolver);

  std::string model_id() const override { return config_.model_name; }
  tq_types::TqResult<void> probe_readiness(std::stop_token stop) const override;

  tq_types::TqResult<void> validate_cloud_endpoint() const;
  tq_types::TqResult<tq_types::EphemeralSecret> fetch_key() const;

  ByokCloudConfig config_;
  std::shared_ptr<const ApiClient> client_;
  std::shared_ptr<const SecretResolver> secret_resolver_;
  std::shared_ptr<const CloudOutboundGate> outbound_gate_;
};

}  // namespace tq_llm
