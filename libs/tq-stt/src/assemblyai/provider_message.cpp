#include "assemblyai/provider_message.hpp"

#include <format>

#include "tq_base/ascii.hpp"
#include "tq_base/json_record.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_stt::assemblyai {
namespace {

constexpr std::size_t kLongestMessageChars = 240;

struct ErrorBody {
  std::optional<std::string> error;
  TQ_JSON_RECORD(ErrorBody, error)
};

/// Blanks still part words.
std::string printable(std::string_view text) {
  std::u32string chars = tq_base::decode_utf8(text);
  std::erase_if(chars, [](char32_t c) { return tq_base::is_control(c) && !tq_base::is_whitespace(c); });
  return tq_base::encode_utf8(chars);
}

std::string safe_word(std::string_view word) {
  const std::string lower = tq_base::ascii::lowercased(word);
  return lower.contains("http://") || lower.contains("https://") ? "[url]" : std::string(word);
}

std::string_view category_of(int status) {
  switch (status) {
    case 400: return "the request was rejected";
    case 401: return "the API key is missing or invalid (use the raw key, without a 'Bearer' prefix)";
    case 403: return "access was denied or the request rate limit was exceeded";
    case 404: return "not found; check the endpoint URL";
    case 422: return "the upload was rejected";
    case 429: return "rate limited";
    default: break;
  }
  if (status / 100 == 3) return "unexpected redirect; redirects are never followed";
  return status / 100 == 5 ? "the provider had a server error" : "unexpected response";
}

/// Empty for a page of HTML, and for JSON of another shape.
std::string message_in(std::string_view body) {
  if (!tq_base::is_valid_utf8(body)) return {};
  if (const auto parsed = tq_base::from_json_text<ErrorBody>(body)) return parsed->error.value_or("");
  return tq_base::trim_start(body).find_first_of("<[{") == 0 ? "" : std::string(body);
}

}  // namespace

std::optional<std::string> sanitize_provider_message(std::string_view message, std::string_view secret) {
  // Before the secret is looked for: a control character inside it would hide it, and then go.
  const std::string redacted = tq_base::replace_all(tq_base::replace_all(printable(message), secret, "[REDACTED]"),
                                                    tq_base::trim(secret), "[REDACTED]");
  std::vector<std::string> words;
  for (const auto word : tq_base::split_whitespace(redacted)) {
    if (auto safe = safe_word(word); !safe.empty()) words.push_back(std::move(safe));
  }
  if (words.empty()) return std::nullopt;

  const std::string line = tq_base::join(words, " ");
  const auto start = tq_base::first_chars(line, kLongestMessageChars);
  return start.size() == line.size() ? line : std::string(start) + "…";
}

std::string describe_http_failure(int status, std::string_view stage, std::string_view body, std::string_view secret) {
  const auto message = sanitize_provider_message(message_in(body), secret);
  return std::format("returned HTTP {} during {}: {}.{}", status, stage, category_of(status),
                     message ? " Provider message: " + *message : "");
}

}  // namespace tq_stt::assemblyai
