#include "http_exchange.hpp"
#include "speech_input.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/cloud.hpp"
#include "tq_stt/net.hpp"

namespace tq_stt::cloud {
namespace {

using tq_security::HttpRequest;
using tq_types::SttAudioInput;
using tq_types::SttTranscriptionResult;
using tq_types::TqResult;

struct DeepgramAlternative {
  std::string transcript;
  std::optional<float> confidence;
  TQ_JSON_RECORD(DeepgramAlternative, transcript, confidence)
};

struct DeepgramChannel {
  std::vector<DeepgramAlternative> alternatives;
  std::optional<std::string> detected_language;
  TQ_JSON_RECORD(DeepgramChannel, alternatives, detected_language)
};

struct DeepgramResults {
  std::vector<DeepgramChannel> channels;
  TQ_JSON_RECORD(DeepgramResults, channels)
};

struct DeepgramResponse {
  DeepgramResults results;
  TQ_JSON_RECORD(DeepgramResponse, results)
};

tq_base::Url listen_url(const CloudSttConfig& config, const SttAudioInput& input) {
  auto url = net::join_api_path(config.endpoint, "/v1/listen")
                 .with_query_pair("model", config.model_name)
                 .with_query_pair("smart_format", "true")
                 .with_query_pair("punctuate", "true");
  const auto language = named_language(input.language);
  url = language ? url.with_query_pair("language", *language) : url.with_query_pair("detect_language", "true");
  if (!input.prompt) return url;

  const std::string_view parameter = config.model_name.starts_with("nova-2") ? "keywords" : "keyterm";
  for (const auto term : split_dictionary_terms(*input.prompt)) url = url.with_query_pair(parameter, term);
  return url;
}

TqResult<HttpRequest> request_for(const CloudSttConfig& config, std::string_view key, const SttAudioInput& input) {
  HttpRequest request{.method = tq_security::HttpMethod::Post, .url = listen_url(config, input)};
  TQ_TRY(request.body, encode_wav(input));
  TQ_TRY(auto authorization, net::authorization_header(key, "Token "));
  request.headers = {{"Content-Type", "audio/wav"}, std::move(authorization)};
  if (config.zero_data_retention) request.headers.emplace_back("x-zero-data-retention", "true");
  return request;
}

SttTranscriptionResult result_of(const DeepgramResponse& reply, const SttAudioInput& input) {
  if (reply.results.channels.empty()) return {.detected_language = input.language};
  const DeepgramChannel& channel = reply.results.channels.front();
  if (channel.alternatives.empty()) return {.detected_language = channel.detected_language};
  const DeepgramAlternative& best = channel.alternatives.front();
  return {.text = std::string(tq_base::trim(best.transcript)),
          .detected_language = channel.detected_language ? channel.detected_language : input.language,
          .confidence = best.confidence};
}

}  // namespace

TqResult<SttTranscriptionResult> DeepgramStt::transcribe(const SttAudioInput& input, std::stop_token stop) const {
  return base_.run_cancellable(stop, [&](const std::stop_token& call_stop) -> TqResult<SttTranscriptionResult> {
    TQ_CHECK(base_.ensure_outbound_allowed(call_stop));
    TQ_CHECK(ensure_has_samples(input));
    TQ_TRY(const auto key, base_.resolve_non_empty_secret());
    TQ_TRY(HttpRequest request, request_for(base_.config, key.expose(), input));
    // Hollin Mode may have been switched on while the keyring was asked.
    TQ_CHECK(base_.ensure_outbound_allowed(call_stop));

    const std::string& provider_id = base_.config.provider_id;
    const auto start = tq_base::system_clock().instant();
    TQ_TRY(const std::string text, net::fetch_text(*base_.http, provider_id, std::move(request),
                                                   net::transcript_reply_limit(input), call_stop));
    TQ_TRY(const auto reply, net::parse_reply<DeepgramResponse>(provider_id, text));
    SttTranscriptionResult result = result_of(reply, input);
    result.latency_ms = tq_base::system_clock().elapsed_ms_since(start);
    return result;
  });
}

}  // namespace tq_stt::cloud
