#include <format>

#include "http_exchange.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/net.hpp"
#include "whisper_upload.hpp"

namespace tq_stt::local {

using tq_types::ProviderConfig;
using tq_types::TqError;
using tq_types::TqResult;

TqResult<LocalHttpWhisperConfig> LocalHttpWhisperConfig::from_provider_config(const ProviderConfig& provider,
                                                                              bool air_gapped) {
  const auto* server = provider.as<ProviderConfig::LocalServer>();
  if (!server) {
    return tq_types::fail(TqError::ProviderConfig,
                          std::format("expected LocalServer provider config, got '{}'", provider.id));
  }
  return LocalHttpWhisperConfig{.id = provider.id,
                                .endpoint = server->endpoint,
                                .model_name = server->model_name,
                                .openai_compatible = server->kind == tq_types::LocalServerKind::OpenAiCompatible,
                                .air_gapped = air_gapped};
}

TqResult<LocalHttpWhisperProvider> LocalHttpWhisperProvider::create(LocalHttpWhisperConfig config) {
  TQ_CHECK(net::validate_endpoint(config.endpoint, {}));
  TQ_TRY(auto http, net::build_http_client(config.connect_timeout, config.request_timeout));
  return LocalHttpWhisperProvider(std::move(config), std::move(http));
}

TqResult<tq_types::SttTranscriptionResult> LocalHttpWhisperProvider::transcribe(const tq_types::SttAudioInput& input,
                                                                                std::stop_token stop) const {
  TQ_CHECK(net::validate_endpoint(config_.endpoint, {.air_gapped = config_.air_gapped}));
  net::WhisperUpload upload{.provider_id = config_.id};
  if (config_.openai_compatible) {
    upload.url = net::join_api_path(config_.endpoint, "/v1/audio/transcriptions");
    upload.model = config_.model_name;
    upload.response_format = "verbose_json";
  } else {
    upload.url = net::join_api_path(config_.endpoint, "/inference");
    upload.response_format = "json";
    upload.asks_for_detection = true;
  }
  return net::post_whisper_multipart(*http_, upload, input, std::move(stop));
}

}  // namespace tq_stt::local
