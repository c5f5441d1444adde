#include "tq_stt/cloud.hpp"

#include <format>

#include "http_exchange.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/net.hpp"
#include "whisper_upload.hpp"

namespace tq_stt::cloud {

using tq_types::EphemeralSecret;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

TqResult<CloudClientBase> CloudClientBase::create(CloudSttConfig config,
                                                  std::shared_ptr<const SecretResolver> secret_resolver) {
  if (tq_base::is_blank(config.model_name)) {
    return fail(TqError::ProviderConfig,
                std::format("BYOK STT provider '{}' requires a non-empty model_name", config.provider_id));
  }
  TQ_CHECK(net::validate_endpoint(config.endpoint, {.cloud_service = true}));
  TQ_TRY(auto http, net::build_http_client(config.connect_timeout, config.request_timeout));
  return CloudClientBase{std::move(config), std::move(http), std::move(secret_resolver)};
}

TqResult<void> CloudClientBase::ensure_outbound_allowed(const std::stop_token& stop) const {
  TQ_CHECK(net::validate_endpoint(
      config.endpoint, {.air_gapped = config.air_gapped, .cloud_service = true, .require_https_remote = true}));
  if (outbound_gate && outbound_gate->outbound_blocked()) return fail(TqError::AirGappedViolation);
  if (stop.stop_requested()) return std::unexpected(net::cancelled_error(config.provider_id));
  return {};
}

TqResult<EphemeralSecret> CloudClientBase::resolve_non_empty_secret() const {
  TQ_TRY(EphemeralSecret key, secret_resolver->resolve_secret(config.keychain_ref));
  if (tq_base::is_blank(key.expose())) {
    return fail(TqError::ProviderConfig, std::format("credential for STT provider '{}' is empty", config.provider_id));
  }
  return key;
}

namespace {

/// Only Whisper models write the verbose reply, which names the language; OpenAI's newer models refuse it and write
/// "json". The one that tells speakers apart refuses a prompt, and more than 30 s of audio unless it may cut them.
net::WhisperUpload openai_upload_for(std::string_view model) {
  const std::string name = tq_base::ascii::lowercased(tq_base::trim(model));
  if (name.contains("whisper")) return {.response_format = "verbose_json"};
  if (!name.contains("diarize")) return {.response_format = "json"};
  return {.response_format = "json", .leaves_out_prompt = true, .chunking_strategy = "auto"};
}

}  // namespace

TqResult<tq_types::SttTranscriptionResult> OpenAiWhisperStt::transcribe(const tq_types::SttAudioInput& input,
                                                                        std::stop_token stop) const {
  return base_.run_cancellable(stop,
                               [&](const std::stop_token& call_stop) -> TqResult<tq_types::SttTranscriptionResult> {
                                 TQ_CHECK(base_.ensure_outbound_allowed(call_stop));
                                 TQ_TRY(const EphemeralSecret key, base_.resolve_non_empty_secret());
                                 // Hollin Mode may have been switched on while the keyring was asked.
                                 TQ_CHECK(base_.ensure_outbound_allowed(call_stop));

                                 const CloudSttConfig& config = base_.config;
                                 net::WhisperUpload upload = openai_upload_for(config.model_name);
                                 upload.url = net::join_api_path(config.endpoint, "/v1/audio/transcriptions");
                                 upload.provider_id = config.provider_id;
                                 upload.api_key = key.expose();
                                 upload.model = config.model_name;
                                 upload.zero_data_retention = config.zero_data_retention;
                                 return net::post_whisper_multipart(*base_.http, upload, input, call_stop);
                               });
}

std::vector<std::string_view> split_dictionary_terms(std::string_view text) {
  std::vector<std::string_view> terms;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\n,;"), text.size());
    if (const auto term = tq_base::trim(text.substr(0, end)); !term.empty()) terms.push_back(term);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return terms;
}

}  // namespace tq_stt::cloud
