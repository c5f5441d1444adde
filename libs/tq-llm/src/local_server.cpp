#include "tq_llm/local_server.hpp"

#include <algorithm>
#include <format>

#include "api_client.hpp"
#include "chat_format.hpp"
#include "gated_call.hpp"
#include "model_reply.hpp"
#include "ollama_models.hpp"
#include "tq_base/unicode.hpp"
#include "tq_llm/net_policy.hpp"
#include "transport_words.hpp"

namespace tq_llm {
namespace {

using tq_base::Json;
using tq_security::HttpResponse;
using tq_security::status_with_reason;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

constexpr std::string_view kOllamaTagsPath = "/api/tags";
/// Thousands of models' entries, and no more.
constexpr std::size_t kMostListingBytes = 8 * 1024 * 1024;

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

std::string_view server_name(tq_types::LocalServerKind kind) {
  switch (kind) {
    case tq_types::LocalServerKind::Ollama: return "Ollama";
    case tq_types::LocalServerKind::LmStudio: return "LM Studio";
    case tq_types::LocalServerKind::OpenAiCompatible: break;
  }
  return "The model server";
}

/// "LM Studio at http://localhost:1234": the address without its path, which may hold more than the user typed.
std::string server_at(const LocalServerConfig& config) {
  const tq_base::Url& url = config.endpoint;
  const std::string host = url.host().contains(':') && !url.host().starts_with('[') ? std::format("[{}]", url.host())
                                                                                    : std::string(url.host());
  const std::string port = url.port() ? std::format(":{}", *url.port()) : "";
  return std::format("{} at {}://{}{}", server_name(config.kind), url.scheme(), host, port);
}

/// A sentence for the user that quotes what the server said, if anything.
std::string quoting(std::string_view sentence, HttpResponse& reply) {
  const std::string said = read_bounded_error_body(reply);
  return tq_base::is_blank(said) ? std::format("{}.", sentence) : std::format("{}: “{}”.", sentence, said);
}

std::unexpected<TqError> chat_refusal(const LocalServerConfig& config, HttpResponse& reply) {
  return fail(TqError::Inference, quoting(std::format("{} refused the request with HTTP {}", server_at(config),
                                                      status_with_reason(reply.status())),
                                          reply));
}

BodyLimit listing_limit(const LocalServerConfig& config) {
  return {kMostListingBytes,
          {TqError::Inference,
           std::format("{} listed more models than fit in {} MiB.", server_at(config), kMostListingBytes >> 20)}};
}

BodyLimit chat_limit(const LocalServerConfig& config, ReplyBound bound) {
  return {bound.body_bytes(), cut_reply(server_at(config), bound.token_limit)};
}

/// A server that ignores the limit, or does not say that it cut the reply, is taken at its length.
TqResult<std::string> reply_text(const LocalServerConfig& config, const ChatAnswer& answer, ReplyBound bound) {
  if (answer.was_cut() || answer.message.content.size() > bound.text_bytes()) {
    return std::unexpected(cut_reply(server_at(config), bound.token_limit));
  }
  return answer.message.content;
}

TqResult<std::string> ollama_chat(const ApiClient& client, const LocalServerConfig& config, std::string_view system,
                                  std::string_view user, const std::stop_token& stop) {
  const ReplyBound bound{local_output_token_limit(user)};
  const Json body = Json::object(
      {{"model", config.model_name},
       {"messages", chat_messages(system, user)},
       {"stream", false},
       {"options", Json::object({{"temperature", config.temperature}, {"num_predict", bound.token_limit}})}});
  TQ_TRY(auto reply, client.post(join_api_path(config.endpoint, "/api/chat"), {}, body, stop));
  if (!reply.is_success()) return chat_refusal(config, reply);
  TQ_TRY(const auto answer, client.decode<ChatAnswer>(reply, chat_limit(config, bound)));
  return reply_text(config, answer, bound);
}

TqResult<std::string> open_ai_chat(const ApiClient& client, const LocalServerConfig& config, std::string_view system,
                                   std::string_view user, const std::stop_token& stop) {
  const ReplyBound bound{local_output_token_limit(user)};
  const Json body = Json::object({{"model", config.model_name},
                                  {"messages", chat_messages(system, user)},
                                  {"temperature", config.temperature},
                                  {"max_tokens", bound.token_limit},
                                  {"stream", false}});
  TQ_TRY(auto reply, client.post(join_api_path(config.endpoint, "/v1/chat/completions"), {}, body, stop));
  if (!reply.is_success()) return chat_refusal(config, reply);
  TQ_TRY(const auto response, client.decode<OpenAiChatResponse>(reply, chat_limit(config, bound)));
  // No choice is no text, which `complete_prompt` refuses as it refuses an empty one.
  if (response.choices.empty()) return std::string();
  return reply_text(config, response.choices.front(), bound);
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

std::uint32_t local_output_token_limit(std::string_view user_prompt) {
  // English runs to about four bytes a token; a reply a few times the prompt's length is never a clean-up.
  constexpr std::size_t kBytesPerToken = 4, kTimesTheInput = 3, kFloor = 128, kCap = 2048;
  const std::size_t input_tokens = user_prompt.size() / kBytesPerToken + 1;
  return static_cast<std::uint32_t>(std::clamp(kTimesTheInput * input_tokens, kFloor, kCap));
}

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
  auto wording = [config](const tq_security::HttpError& error) {
    const std::string server = server_at(config);
    return transport_failure({.name = server, .runs_here = true, .request_timeout = config.request_timeout}, error);
  };
  TQ_TRY(auto client, ApiClient::create(config.connect_timeout, config.request_timeout, wording));
  return LocalServerProvider(std::move(config), std::move(client));
}

TqResult<LocalServerProvider> LocalServerProvider::from_provider_config(const tq_types::ProviderConfig& config,
                                                                        bool air_gapped) {
  return LocalServerConfig::from_provider_config(config, air_gapped).and_then(create);
}

LocalServerProvider LocalServerProvider::with_outbound_gate(std::shared_ptr<const CloudOutboundGate> gate) const {
  LocalServerProvider gated = *this;
  gated.outbound_gate_ = std::move(gate);
  return gated;
}

bool LocalServerProvider::is_remote() const { return !is_loopback_url(config_.endpoint); }

TqResult<std::string> LocalServerProvider::complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                           std::stop_token stop) const {
  return send_prompt(system_prompt, user_prompt, std::move(stop)).and_then([&](const std::string& reply) {
    return usable_reply(reply, user_prompt, server_at(config_));
  });
}

TqResult<std::string> LocalServerProvider::send_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                       std::stop_token stop) const {
  TQ_CHECK(validate_endpoint(config_.endpoint, {.air_gapped = config_.air_gapped}));
  const CloudOutboundGate* gate = is_remote() ? outbound_gate_.get() : nullptr;
  const GatedCall call(gate, stop);
  if (gate && gate->outbound_blocked()) return fail(TqError::AirGappedViolation);
  TQ_CHECK(ensure_model_is_local_when_air_gapped(call.stop()));
  const auto chat = is_ollama() ? ollama_chat : open_ai_chat;
  return call.outcome(chat(*client_, config_, system_prompt, user_prompt, call.stop()));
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
  TQ_TRY(const auto listing, client_->decode<OllamaTagsResponse>(reply, listing_limit(config_)));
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
    return fail(TqError::Inference, quoting(std::format("{} did not list its models (HTTP {})", server_at(config_),
                                                        status_with_reason(reply.status())),
                                            reply));
  }
  if (is_ollama()) return client_->decode<OllamaTagsResponse>(reply, listing_limit(config_)).transform(ollama_models);
  return client_->decode<OpenAiModelsResponse>(reply, listing_limit(config_)).transform(open_ai_models);
}

TqResult<void> LocalServerProvider::probe_readiness(std::stop_token stop) const {
  TQ_CHECK(discover_models(std::move(stop)));
  return {};
}

}  // namespace tq_llm
