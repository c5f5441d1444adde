#include "whisper_upload.hpp"

#include <atomic>
#include <format>

#include "http_exchange.hpp"
#include "speech_input.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/multipart.hpp"

namespace tq_stt::net {
namespace {

using tq_security::HttpRequest;
using tq_types::SttAudioInput;
using tq_types::SttTranscriptionResult;
using tq_types::TqResult;

struct WhisperVerboseResponse {
  std::string text;
  std::optional<std::string> language;

  TQ_JSON_RECORD(WhisperVerboseResponse, text, language)
};

std::string next_boundary() {
  static std::atomic<std::uint64_t> sequence = 1;
  return std::format("TarnwickBoundary{:016x}", sequence.fetch_add(1, std::memory_order_relaxed));
}

std::string safe_field_name(std::string name) {
  std::erase_if(name, [](char c) { return !tq_base::ascii::is_alphanumeric(c) && c != '-' && c != '_'; });
  return name;
}

std::vector<FormField> fields_for(const WhisperUpload& upload, const SttAudioInput& input) {
  std::vector<FormField> fields;
  if (!tq_base::is_blank(upload.model)) fields.push_back({"model", std::string(upload.model)});
  fields.push_back({"response_format", std::string(upload.response_format)});
  fields.push_back({"temperature", "0"});
  if (const auto language = named_language(input.language); language || upload.asks_for_detection) {
    fields.push_back({"language", language.value_or("auto")});
  }
  if (const auto prompt = trimmed_text(input.prompt); prompt && !upload.leaves_out_prompt)
    fields.push_back({"prompt", *prompt});
  if (upload.chunking_strategy) fields.push_back({"chunking_strategy", std::string(*upload.chunking_strategy)});
  return fields;
}

TqResult<HttpRequest> request_for(const WhisperUpload& upload, const SttAudioInput& input) {
  TQ_TRY(const std::string wav, encode_wav(input));
  const std::string boundary = next_boundary();
  HttpRequest request{.method = tq_security::HttpMethod::Post,
                      .url = upload.url,
                      .headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}},
                      .body = build_multipart_wav_body(boundary, wav, fields_for(upload, input))};
  if (upload.api_key) {
    TQ_TRY(auto authorization, authorization_header(*upload.api_key, "Bearer "));
    request.headers.push_back(std::move(authorization));
  }
  if (upload.zero_data_retention) {
    request.headers.emplace_back("x-zero-data-retention", "true");
    request.headers.emplace_back("x-no-train", "true");
  }
  return request;
}

}  // namespace

std::string build_multipart_wav_body(std::string_view boundary, std::string_view wav,
                                     std::span<const FormField> fields) {
  std::vector<std::string> names;
  for (const FormField& field : fields) names.push_back(safe_field_name(field.name));
  std::vector<tq_security::MultipartField> form;
  for (std::size_t at = 0; at < fields.size(); ++at) form.push_back({names[at], fields[at].value});
  form.push_back({.name = "file", .content = wav, .filename = "audio.wav", .content_type = "audio/wav"});
  return tq_security::encode_multipart(boundary, form);
}

TqResult<SttTranscriptionResult> post_whisper_multipart(const tq_security::HttpClient& http,
                                                        const WhisperUpload& upload, const SttAudioInput& input,
                                                        std::stop_token stop) {
  TQ_CHECK(ensure_has_samples(input));
  TQ_TRY(HttpRequest request, request_for(upload, input));

  const auto start = tq_base::system_clock().instant();
  TQ_TRY(const std::string text,
         fetch_text(http, upload.provider_id, std::move(request), transcript_reply_limit(input), std::move(stop)));
  TQ_TRY(const auto reply, parse_reply<WhisperVerboseResponse>(upload.provider_id, text));
  return SttTranscriptionResult{.text = std::string(tq_base::trim(reply.text)),
                                .detected_language = reply.language ? reply.language : named_language(input.language),
                                .latency_ms = tq_base::system_clock().elapsed_ms_since(start)};
}

}  // namespace tq_stt::net
