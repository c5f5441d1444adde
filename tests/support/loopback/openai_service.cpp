#include "tq_test/openai_service.hpp"

#include <format>

#include "tq_base/ascii.hpp"
#include "tq_base/json.hpp"

namespace tq_test::openai {
namespace {

using tq_base::Json;

WireReply invalid_request(std::string_view message, std::string_view parameter, std::string_view code) {
  const Json error =
      Json::object({{"message", message}, {"type", "invalid_request_error"}, {"param", parameter}, {"code", code}});
  return {.status = 400, .body = Json::object({{"error", error}}).dump()};
}

std::string form_field(const WireRequest& request, const std::string& name) {
  const auto found = request.form.find(name);
  return found == request.form.end() ? std::string() : found->second.content;
}

bool is_reasoning_model(std::string_view model) {
  const std::string name = tq_base::ascii::lowercased(model);
  const bool o_series = name.size() > 1 && name[0] == 'o' && tq_base::ascii::is_digit(name[1]);
  return o_series || name.starts_with("gpt-5");
}

}  // namespace

std::optional<WireReply> refusal_of_transcription(const WireRequest& request) {
  const std::string model = form_field(request, "model");
  const std::string format = form_field(request, "response_format");
  if (model == "whisper-1") return std::nullopt;
  const bool diarizes = model.contains("diarize");
  const bool written =
      format.empty() || format == "json" || format == "text" || (diarizes && format == "diarized_json");
  if (!written) {
    return invalid_request(
        std::format("response_format '{}' is not compatible with model '{}'. Use 'json' or 'text' instead.", format,
                    model),
        "response_format", "unsupported_value");
  }
  if (diarizes && request.form.contains("prompt")) {
    return invalid_request(std::format("Prompt is not supported for model '{}'.", model), "prompt",
                           "unsupported_parameter");
  }
  return std::nullopt;
}

WireReply transcription(const WireRequest& request, std::string_view text) {
  const std::string format = form_field(request, "response_format");
  if (format == "text") return {.body = std::string(text) + "\n", .content_type = "text/plain"};
  if (format == "verbose_json") {
    return {.body = Json::object({{"task", "transcribe"},
                                  {"language", "english"},
                                  {"duration", 1.5},
                                  {"text", text},
                                  {"segments", Json::array()}})
                        .dump()};
  }
  const Json usage = Json::object({{"type", "duration"}, {"seconds", 2}});
  return {.body = Json::object({{"text", text}, {"usage", usage}}).dump()};
}

std::optional<WireReply> refusal_of_chat_completion(const WireRequest& request) {
  const auto body = Json::parse(request.body);
  if (!body || !body->is_object()) return invalid_request("We could not parse the JSON body of your request.", "", "");
  const std::string model(body->operator[]("model").as_string().value_or(""));
  if (!is_reasoning_model(model)) return std::nullopt;
  if (body->find("max_tokens")) {
    return invalid_request(
        "Unsupported parameter: 'max_tokens' is not supported with this model. Use 'max_completion_tokens' instead.",
        "max_tokens", "unsupported_parameter");
  }
  if (const Json* temperature = body->find("temperature"); temperature && temperature->as_f64() != 1.0) {
    return invalid_request(std::format("Unsupported value: 'temperature' does not support {} with this model. Only "
                                       "the default (1) value is supported.",
                                       temperature->dump()),
                           "temperature", "unsupported_value");
  }
  return std::nullopt;
}

}  // namespace tq_test::openai
