#include "tq_llm/byok_cloud.hpp"

#include <format>

#include "cloud_formats.hpp"
#include "gated_call.hpp"
#include "model_reply.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_llm/net_policy.hpp"
#include "tq_types/cloud_hosts.hpp"
#include "transport_words.hpp"

namespace tq_llm {
namespace {

using tq_types::fail;
using tq_types::ProviderConfig;
using tq_types::TqError;
using tq_types::TqResult;

bool is_gemini_host(const tq_base::Url& endpoint) {
  return tq_base::ascii::equals_ignoring_case(endpoint.host(), tq_types::cloud::host_of(tq_types::cloud::kGeminiBase));
}

TqResult<ByokDialect> dialect_of(const ProviderConfig::ByokCloud& cloud) {
  using enum tq_types::CloudProviderKind;
  switch (cloud.kind) {
    case OpenAi: return ByokDialect::OpenAi;
    case Anthropic: return ByokDialect::Anthropic;
    case Groq: return ByokDialect::Groq;
    case OpenRouter: return ByokDialect::OpenRouter;
    case CustomHttps: return is_gemini_host(cloud.endpoint) ? ByokDialect::Gemini : ByokDialect::Custom;
    case Deepgram:
    case AssemblyAi: break;
  }
  return fail(TqError::ProviderConfig,
              tq_base::enum_debug_name(cloud.kind) + " is a speech-to-text provider and not an LLM dialect");
}

std::string_view service_name(ByokDialect dialect) {
  switch (dialect) {
    case ByokDialect::OpenAi: return "OpenAI";
    case ByokDialect::Anthropic: return "Anthropic";
    case ByokDialect::Groq: return "Groq";
    case ByokDialect::Gemini: return "Gemini";
    case ByokDialect::OpenRouter: return "OpenRouter";
    case ByokDialect::Custom: break;
  }
  return "The cloud service";
}

TqResult<std::string> exchange(const ByokCloudConfig& config, const ApiClient& client, std::string_view system_prompt,
                               std::string_view user_prompt, std::vector<tq_security::HttpHeader> headers,
                               std::stop_token stop) {
  const WireFamily& family = wire_family(config.dialect);
  TQ_TRY(auto reply, client.post(family.url(config), std::move(headers),
                                 family.body(config, system_prompt, user_prompt), std::move(stop)));
  if (!reply.is_success()) {
    // The body stays unread: services quote the key and the prompt in theirs.
    return fail(TqError::Inference, std::format("{} provider '{}' rejected request with HTTP {}", family.name,
                                                config.id, tq_security::status_with_reason(reply.status())));
  }
  const ReplyBound bound{config.max_tokens};
  const TqError cut = cut_reply(service_name(config.dialect), bound.token_limit);
  TQ_TRY(auto text, family.reply_text(client, reply, {bound.body_bytes(), cut}));
  if (text.size() > bound.text_bytes()) return std::unexpected(cut);
  return text;
}

}  // namespace

TqResult<ByokCloudConfig> ByokCloudConfig::from_provider_config(const ProviderConfig& config, bool air_gapped) {
  const auto* cloud = config.as<ProviderConfig::ByokCloud>();
  if (!cloud)
    return fail(TqError::ProviderConfig, std::format("expected ByokCloud provider config, got '{}'", config.id));
  TQ_TRY(const auto dialect, dialect_of(*cloud));
  return ByokCloudConfig{.id = config.id,
                         .display_name = config.display_name,
                         .endpoint = cloud->endpoint,
                         .model_name = cloud->model_name,
                         .keychain_ref = cloud->keychain_ref,
                         .air_gapped = air_gapped,
                         .dialect = dialect};
}

ByokCloudProvider::ByokCloudProvider(ByokCloudConfig config, std::shared_ptr<const ApiClient> client,
                                     std::shared_ptr<const SecretResolver> resolver)
    : config_(std::move(config)), client_(std::move(client)), secret_resolver_(std::move(resolver)) {}

TqResult<ByokCloudProvider> ByokCloudProvider::create(ByokCloudConfig config,
                                                      std::shared_ptr<const SecretResolver> resolver) {
  if (tq_base::is_blank(config.model_name)) {
    return fail(TqError::ProviderConfig, std::format("BYOK provider '{}' requires a non-empty model_name", config.id));
  }
  TQ_CHECK(validate_endpoint(config.endpoint));
  auto wording = [service = Service{service_name(config.dialect), false, config.request_timeout}](
                     const tq_security::HttpError& error) { return transport_failure(service, error); };
  TQ_TRY(auto client, ApiClient::create(config.connect_timeout, config.request_timeout, wording));
  return ByokCloudProvider(std::move(config), std::move(client), std::move(resolver));
}

ByokCloudProvider ByokCloudProvider::with_outbound_gate(std::shared_ptr<const CloudOutboundGate> gate) const {
  ByokCloudProvider gated = *this;
  gated.outbound_gate_ = std::move(gate);
  return gated;
}

bool ByokCloudProvider::is_remote() const { return !is_loopback_url(config_.endpoint); }

TqResult<std::string> ByokCloudProvider::complete_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                         std::stop_token stop) const {
  return send_prompt(system_prompt, user_prompt, std::move(stop)).and_then([&](const std::string& reply) {
    return usable_reply(reply, user_prompt, service_name(config_.dialect));
  });
}

TqResult<std::string> ByokCloudProvider::send_prompt(std::string_view system_prompt, std::string_view user_prompt,
                                                     std::stop_token stop) const {
  const GatedCall call(outbound_gate_.get(), stop);
  TQ_CHECK(ensure_outbound_allowed());
  TQ_TRY(auto key, fetch_key());
  // Fetching can take long, and Hollin Mode may have been switched on meanwhile.
  TQ_CHECK(ensure_outbound_allowed());
  TQ_TRY(auto headers, request_headers(config_, std::move(key)));
  return call.outcome(exchange(config_, *client_, system_prompt, user_prompt, std::move(headers), call.stop()));
}

TqResult<void> ByokCloudProvider::ensure_outbound_allowed() const {
  TQ_CHECK(validate_cloud_endpoint());
  if (outbound_gate_ && outbound_gate_->outbound_blocked()) return fail(TqError::AirGappedViolation);
  return {};
}

TqResult<void> ByokCloudProvider::probe_readiness(std::stop_token) const {
  TQ_CHECK(validate_cloud_endpoint());
  TQ_CHECK(fetch_key());
  return {};
}

TqResult<void> ByokCloudProvider::validate_cloud_endpoint() const {
  return validate_endpoint(config_.endpoint, {.air_gapped = config_.air_gapped, .require_https_remote = true});
}

TqResult<tq_types::EphemeralSecret> ByokCloudProvider::fetch_key() const {
  TQ_TRY(auto key, secret_resolver_->resolve_secret(config_.keychain_ref));
  if (tq_base::is_blank(key.expose())) {
    return fail(TqError::ProviderConfig, std::format("credential for provider '{}' is empty", config_.id));
  }
  return key;
}

}  // namespace tq_llm
