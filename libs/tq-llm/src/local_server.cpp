#include "tq_llm/local_server.hpp"

#include <algorithm>
#include <format>

#include "api_client.hpp"
#include "chat_format.hpp"
#include "ollama_models.hpp"
#include "tq_base/unicode.hpp"
#include "tq_llm/net_policy.hpp"

namespace tq_llm {
namespace {

using tq_base::Json;
using tq_security::HttpResponse;
using tq_security::status_with_reason;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

constexpr std::string_view kOllamaTagsPath = "/api/tags";

struct OpenAiModelItem {
  std::string id;
  std::optional<std::string> owned_by;
  TQ_JSON_RECORD(OpenAiModelItem, id, owned_by)
};

struct OpenAiModelsResponse {
  std::vector<OpenAiModelItem> data;

  static constexpr std::string_view kJsonName = "OpenAiModelsResponse";
  void json_fields(auto& fields) { fields.add("data", data, {.defaulted = true}); }
};

std::string read_bounded_error_body(HttpResponse& reply) {
  constexpr std::size_t kChars = 256, kMostBytesOfAChar = 4;
  const std::string text = tq_base::to_utf8_lossy(reply.read_body_start(kChars * kMostBytesOfAChar).value_or(""));
  return std::string(tq_base::first_chars(text, kChars));
}

std::unexpected<TqError> chat_refusal(std::string_view server_kind, std::string_view id, HttpResponse& reply) {
  return fail(TqError::Inference, std::format("{} '{}' returned HTTP {}: {}", server_kind, id,
                                              status_with_reason(reply.status()), read_bounded_error_body(reply)));
}

TqResult<std::string> ollama_chat(const ApiClient& client, const LocalServerConfig& config, Json messages,
                                  const std::stop_token& stop) {
  const Json body = Json::object({{"model", config.model_name},
                                  {"messages", std::move(messages)},
                                  {"stream", false},
                                  {"options", Json::object({{"temperature", config.temperature}})}});
  TQ_TRY(auto reply, client.post(join_api_path(config.endpoint, "/api/chat"), {}, body, stop));
  if (!reply.is_success()) return chat_refusal("ollama", config.id, reply);
  TQ_TRY(const auto answer, client.decode<ChatAnswer>(reply));
  return answer.message.content;
}

TqResult<std::string> open_ai_chat(const ApiClient& client, const LocalServerConfig& config, Json messages,
                                   const std::stop_token& stop) {
  const Json body = Json::object({{"model", config.model_name},
                                  {"messages", std::move(messages)},
                                  {"temperature", config.temperature},
                                  {"stream", false}});
  TQ_TRY(auto reply, client.post(join_api_path(config.endpoint, "/v1/chat/completions"), {}, body, stop));
  if (!reply.is_success()) return chat_refusal("local server", config.id, reply);
  TQ_TRY(const auto response, client.decode<OpenAiChatResponse>(reply));
  if (response.choices.empty()) {
    return fail(TqError::Inference, std::format("local server '{}' returned empty choices array", config.id));
  }
  return response.choices.front().message.content;
}

std::vector<LocalModelInfo> ollama_models(const OllamaTagsResponse& listing) {
  std::vector<LocalModelInfo> models;
  for (const OllamaTagModel& tag : listing.models) models.push_back({tag.name, tag.size, "ollama"});
  return models;
}

std::vector<LocalModelInfo> open_ai_models(const OpenAiModelsResponse& listing) {
  std::vector<LocalModelInfo> models;
  for (const OpenAiModelItem& item : listing.data) models.push_back({.name = item.id, .owned_by = item.owned_by});
  return models;
}

}  // namespace

TqResult<LocalServerConfig> LocalServerConfig::from_provider_config(const tq_types::ProviderConfig& config,
                                                                    bool air_gapped) {
  const auto* server = config.as<tq_types::ProviderConfig::LocalServer>();
  if (!server) {
    return fail(TqError::ProviderConfig, std::format("expected LocalServer provider config, got '{}'", config.id));
  }
  return LocalServerConfig{.id = config.id,
                           .display_name = config.display_name,
                           .kind = server->kind,
                           .endpoint = server->endpoint,
                           .model_name = server->model_name,
                           .air_gapped = air_gapped};
}

LocalServerProvider::LocalServerProvider(LocalServerConfig config, std::shared_ptr<const ApiClient> client)
    : config_(std::move(config)), client_(std::move(client)) {}

TqResult<LocalServerProvider> LocalServerProvider::create(LocalServerConfig config) {
  if (tq_base::is_blank(config.model_name)) {
    return fail(TqError::ProviderConfig, std::format("local server '{}' requires a non-empty model_name", config.id));
  }
  TQ_CHECK(validate_endpoint(config.endpoint));
  TQ_TRY(auto client, ApiClient::create(config.id, config.connect_timeout, config.request_timeout));
  return LocalServerProvider(std::move(config), std::move(client));
}

TqResult<LocalServerProvider> LocalServerProvider::from_provider_config(const tq_types::ProviderConfig& config,
                                                                        bool air_gapped) {
  return LocalServerConfig::from_provider_config(config, air_gapped).and_then(create);
}

bool LocalServerProvider::is_remote() const { return !is_loopback_url(config_.endpoint); }

TqResult<std::string> LocalServerProvider::complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                           std::stop_token stop) const {
  TQ_CHECK(validate_endpoint(config_.endpoint, {.air_gapped = config_.air_gapped}));
  TQ_CHECK(ensure_model_is_local_when_air_gapped(stop));
  const auto chat = is_ollama() ? ollama_chat : open_ai_chat;
  return chat(*client_, config_, chat_messages(system_prompt, user_prompt), stop);
}

TqResult<void> LocalServerProvider::ensure_model_is_local_when_air_gapped(const std::stop_token& stop) const {
  if (!config_.air_gapped || !is_ollama()) return {};
  const std::string& wanted = config_.model_name;
  if (ollama_model_name_is_cloud(wanted)) return fail(TqError::AirGappedViolation);

  TQ_TRY(auto reply, client_->get(join_api_path(config_.endpoint, kOllamaTagsPath), stop));
  if (!reply.is_success()) {
    return fail(TqError::ProviderConfig,
                std::format("ollama '{}' could not confirm that model '{}' is stored locally (HTTP {}); Hollin Mode "
                            "only allows local models",
                            config_.id, wanted, status_with_reason(reply.status())));
  }
  TQ_TRY(const auto listing, client_->decode<OllamaTagsResponse>(reply));
  const auto found = std::ranges::find_if(listing.models, [&](const auto& tag) { return tag.answers_to(wanted); });
  if (found == listing.models.end()) {
    return fail(TqError::ProviderConfig,
                std::format("ollama model '{}' is not installed locally; Hollin Mode only allows models stored on "
                            "this Mac",
                            wanted));
  }
  if (found->is_remote()) return fail(TqError::AirGappedViolation);
  return {};
}

TqResult<std::vector<LocalModelInfo>> LocalServerProvider::discover_models(std::stop_token stop) const {
  TQ_CHECK(validate_endpoint(config_.endpoint, {.air_gapped = config_.air_gapped}));
  const auto url = join_api_path(config_.endpoint, is_ollama() ? kOllamaTagsPath : "/v1/models");
  TQ_TRY(auto reply, client_->get(url, std::move(stop)));
  if (!reply.is_success()) {
    return fail(TqError::Inference, std::format("local server '{}' model discovery failed ({}): {}", config_.id,
                                                status_with_reason(reply.status()), read_bounded_error_body(reply)));
  }
  if (is_ollama()) return client_->decode<OllamaTagsResponse>(reply).transform(ollama_models);
  return client_->decode<OpenAiModelsResponse>(reply).transform(open_ai_models);
}

TqResult<void> LocalServerProvider::probe_readiness(std::stop_token stop) const {
  TQ_CHECK(discover_models(std::move(stop)));
  return {};
}

}  // namespace tq_llm
