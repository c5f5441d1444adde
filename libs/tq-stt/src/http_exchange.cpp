#include "http_exchange.hpp"

#include <format>

#include "tq_base/unicode.hpp"

namespace tq_stt::net {

using tq_security::HttpClient;
using tq_security::HttpError;
using tq_security::HttpHeader;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

TqResult<std::shared_ptr<const HttpClient>> build_http_client(std::chrono::milliseconds connect_timeout,
                                                              std::chrono::milliseconds request_timeout) {
  auto http = tq_security::build_provider_http_client(connect_timeout, request_timeout);
  if (!http) return fail(TqError::ProviderConfig, "failed to construct HTTP client: " + http.error().message);
  return std::make_shared<const HttpClient>(std::move(*http));
}

TqError provider_error(std::string_view provider_id, std::string_view what) {
  return {TqError::Transcription, std::format("STT provider '{}' {}", provider_id, what)};
}

TqError cancelled_error(std::string_view provider_id) {
  return provider_error(provider_id, "transcription was cancelled");
}

TqError sanitize_transport_error(std::string_view provider_id, const HttpError& error) {
  if (error.kind == HttpError::Cancelled) return cancelled_error(provider_id);
  return provider_error(provider_id, std::format("HTTP {}: status=None", error.class_name()));
}

TqResult<HttpHeader> authorization_header(std::string_view key, std::string_view prefix) {
  auto header = HttpHeader::sensitive("Authorization", key, prefix);
  if (!header.is_valid()) return fail(TqError::ProviderConfig, "API key contains invalid characters");
  return header;
}

std::size_t transcript_reply_limit(const tq_types::SttAudioInput& input) {
  // Even a service that writes each word with its times and confidence takes well under this for a second of speech.
  constexpr std::size_t kBytesPerSecond = 4096, kEnvelopeBytes = 64 * 1024;
  return kEnvelopeBytes + (input.samples.size() / tq_types::kSpeechSampleRate + 1) * kBytesPerSecond;
}

TqResult<std::string> fetch_text(const HttpClient& http, std::string_view provider_id, tq_security::HttpRequest request,
                                 std::size_t max_bytes, std::stop_token stop) {
  const auto sanitized = [&](const HttpError& error) {
    if (error.kind == HttpError::BodyTooLarge) {
      return provider_error(provider_id, std::format("returned a response larger than {} bytes", max_bytes));
    }
    return sanitize_transport_error(provider_id, error);
  };
  TQ_TRY(auto response, http.send(std::move(request), std::move(stop)).transform_error(sanitized));
  TQ_TRY(const std::string body, response.read_body(max_bytes).transform_error(sanitized));
  if (!response.is_success()) {
    return std::unexpected(provider_error(provider_id, std::format("returned HTTP {}", response.status())));
  }
  return tq_base::to_utf8_lossy(body);
}

TqError invalid_json_error(std::string_view provider_id, const tq_base::JsonError& error) {
  std::string message = error.message;
  if (const std::size_t quote = message.find(" \""); quote != std::string::npos) {
    message.erase(quote, message.rfind('"') - quote + 1);
  }
  return provider_error(provider_id, "returned invalid JSON: " + message);
}

}  // namespace tq_stt::net
