#include "cloud_formats.hpp"

#include <format>

#include "chat_format.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"
#include "tq_llm/net_policy.hpp"

namespace tq_llm {
namespace {

using tq_base::Json;
using tq_base::Url;
using tq_security::HttpHeader;
using tq_security::HttpResponse;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

/// OpenRouter only labels the traffic with it. The reserved domain cannot belong to anybody else.
constexpr std::string_view kApplicationUrl = "https://quelvo.invalid";

namespace open_ai {

Url url(const ByokCloudConfig& config) { return join_api_path(config.endpoint, "/v1/chat/completions"); }

/// OpenAI's o-series and gpt-5 family refuse "max_tokens" and any temperature but their own.
bool is_reasoning_model(const ByokCloudConfig& config) {
  if (config.dialect != ByokDialect::OpenAi) return false;
  const std::string model = tq_base::ascii::lowercased(tq_base::trim(config.model_name));
  const bool o_series = model.size() > 1 && model[0] == 'o' && tq_base::ascii::is_digit(model[1]);
  return o_series || model.starts_with("gpt-5");
}

Json body(const ByokCloudConfig& config, std::string_view system_prompt, std::string_view user_prompt) {
  Json request = Json::object({{"model", config.model_name}, {"messages", chat_messages(system_prompt, user_prompt)}});
  if (is_reasoning_model(config)) {
    request.set("max_completion_tokens", config.max_tokens);
  } else {
    request.set("temperature", config.temperature);
    request.set("max_tokens", config.max_tokens);
  }
  if (!config.zero_data_retention) return request;
  if (config.dialect == ByokDialect::OpenAi) request.set("store", false);
  if (config.dialect == ByokDialect::OpenRouter) request.set("provider", Json::object({{"data_collection", "deny"}}));
  return request;
}

TqResult<std::string> reply_text(const ApiClient& client, HttpResponse& reply, const BodyLimit& limit) {
  TQ_TRY(const auto response, client.decode<OpenAiChatResponse>(reply, limit));
  return response.choices.empty() ? std::string() : response.choices.front().message.content;
}

}  // namespace open_ai

namespace anthropic {

struct ContentBlock {
  std::string type;
  std::optional<std::string> text;
  TQ_JSON_RECORD(ContentBlock, type, text)
};

struct MessagesResponse {
  std::vector<ContentBlock> content;
  TQ_JSON_RECORD(MessagesResponse, content)
};

Url url(const ByokCloudConfig& config) { return join_api_path(config.endpoint, "/v1/messages"); }

Json body(const ByokCloudConfig& config, std::string_view system_prompt, std::string_view user_prompt) {
  return Json::object({{"model", config.model_name},
                       {"max_tokens", config.max_tokens},
                       {"system", system_prompt},
                       {"messages", Json::array({chat_message("user", user_prompt)})},
                       {"temperature", config.temperature}});
}

TqResult<std::string> reply_text(const ApiClient& client, HttpResponse& reply, const BodyLimit& limit) {
  TQ_TRY(const auto response, client.decode<MessagesResponse>(reply, limit));
  std::string text;
  for (const ContentBlock& block : response.content) {
    if (block.type == "text") text += block.text.value_or("");
  }
  return text;
}

}  // namespace anthropic

namespace gemini {

struct Piece {
  std::optional<std::string> text;
  TQ_JSON_RECORD(Piece, text)
};

struct Content {
  std::vector<Piece> parts;

  static constexpr std::string_view kJsonName = "Content";
  void json_fields(auto& fields) { fields.add("parts", parts, {.defaulted = true}); }
};

struct Candidate {
  Content content;
  TQ_JSON_RECORD(Candidate, content)
};

struct GenerateResponse {
  std::vector<Candidate> candidates;

  static constexpr std::string_view kJsonName = "GenerateResponse";
  void json_fields(auto& fields) { fields.add("candidates", candidates, {.defaulted = true}); }
};

Url url(const ByokCloudConfig& config) {
  constexpr std::string_view kAction = ":generateContent", kModels = "models/";
  const std::string_view base = api_base_path(config.endpoint);
  if (base.ends_with(kAction)) return config.endpoint;

  std::string_view model = config.model_name;
  while (model.starts_with(kModels)) model.remove_prefix(kModels.size());
  const bool has_version = base.ends_with("/v1beta") || base.ends_with("/v1");
  return join_api_path(config.endpoint,
                       std::format("{}/{}{}{}", has_version ? "" : "/v1beta", kModels, model, kAction));
}

Json text_parts(std::string_view text) { return Json::array({Json::object({{"text", text}})}); }

Json body(const ByokCloudConfig& config, std::string_view system_prompt, std::string_view user_prompt) {
  return Json::object({
      {"systemInstruction", Json::object({{"parts", text_parts(system_prompt)}})},
      {"contents", Json::array({Json::object({{"role", "user"}, {"parts", text_parts(user_prompt)}})})},
      {"generationConfig", Json::object({{"temperature", config.temperature}, {"maxOutputTokens", config.max_tokens}})},
  });
}

TqResult<std::string> reply_text(const ApiClient& client, HttpResponse& reply, const BodyLimit& limit) {
  TQ_TRY(const auto response, client.decode<GenerateResponse>(reply, limit));
  std::string text;
  if (!response.candidates.empty()) {
    for (const Piece& piece : response.candidates.front().content.parts) text += piece.text.value_or("");
  }
  return text;
}

}  // namespace gemini

std::vector<HttpHeader> build_zdr_headers(const ByokCloudConfig& config) {
  if (!config.zero_data_retention) return {};
  std::vector<HttpHeader> headers{{"x-zero-data-retention", "true"}, {"x-no-train", "true"}};
  if (config.dialect == ByokDialect::Anthropic) headers.emplace_back("x-anthropic-zdr", "true");
  if (config.dialect == ByokDialect::OpenRouter) {
    headers.emplace_back("http-referer", kApplicationUrl);
    headers.emplace_back("x-title", "Tarnwick");
    headers.emplace_back("x-data-collection", "deny");
  }
  return headers;
}

HttpHeader credential_header(ByokDialect dialect, std::string_view key) {
  if (dialect == ByokDialect::Anthropic) return HttpHeader::sensitive("x-api-key", key);
  if (dialect == ByokDialect::Gemini) return HttpHeader::sensitive("x-goog-api-key", key);
  return HttpHeader::sensitive("Authorization", key, "Bearer ");
}

}  // namespace

const WireFamily& wire_family(ByokDialect dialect) {
  static constexpr WireFamily kOpenAi{"cloud", open_ai::url, open_ai::body, open_ai::reply_text};
  static constexpr WireFamily kAnthropic{"anthropic", anthropic::url, anthropic::body, anthropic::reply_text};
  static constexpr WireFamily kGemini{"gemini", gemini::url, gemini::body, gemini::reply_text};
  if (dialect == ByokDialect::Anthropic) return kAnthropic;
  return dialect == ByokDialect::Gemini ? kGemini : kOpenAi;
}

TqResult<std::vector<HttpHeader>> request_headers(const ByokCloudConfig& config, tq_types::EphemeralSecret key) {
  if (!tq_security::is_valid_header_value(key.expose())) {
    return fail(TqError::ProviderConfig,
                std::format("credential for provider '{}' contains invalid HTTP header bytes", config.id));
  }
  std::vector<HttpHeader> headers = build_zdr_headers(config);
  headers.push_back(credential_header(config.dialect, key.expose()));
  if (config.dialect == ByokDialect::Anthropic) headers.emplace_back("anthropic-version", "2023-06-01");
  return headers;
}

}  // namespace tq_llm
