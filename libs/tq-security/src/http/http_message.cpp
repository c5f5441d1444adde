#include "tq_security/http_message.hpp"

#include "tq_base/ascii.hpp"

namespace tq_security {

namespace ascii = tq_base::ascii;

std::string_view HttpError::class_name() const {
  if (is_timeout()) return "timeout";
  if (is_connect()) return "connection_failed";
  return kind == Decode ? "decode_error" : "request_error";
}

bool is_valid_header_name(std::string_view name) {
  constexpr std::string_view kTokenSigns = "!#$%&'*+-.^_`|~";
  return !name.empty() &&
         std::ranges::all_of(name, [&](char c) { return ascii::is_alphanumeric(c) || kTokenSigns.contains(c); });
}

bool is_valid_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](unsigned char c) { return (c < ' ' && c != '\t') || c == 0x7f; });
}

HttpHeader HttpHeader::sensitive(std::string_view name, std::string_view secret, std::string_view prefix) {
  HttpHeader header(name, prefix);
  header.value_.append_range(secret);
  header.sensitive_ = true;
  return header;
}

std::optional<std::string_view> find_header(std::span<const HttpHeader> headers, std::string_view name) {
  for (const HttpHeader& header : headers) {
    if (ascii::equals_ignoring_case(header.name(), name)) return header.value();
  }
  return std::nullopt;
}

std::optional<std::string_view> reason_phrase(int status) {
  static constexpr std::pair<int, std::string_view> kPhrases[] = {
      // clang-format off
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"}, {200, "OK"},
      {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"}, {204, "No Content"},
      {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"}, {208, "Already Reported"},
      {226, "IM Used"}, {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"},
      {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {407, "Proxy Authentication Required"},
      {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"},
      {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
      {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {425, "Too Early"},
      {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"}, {500, "Internal Server Error"},
      {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"},
      {508, "Loop Detected"}, {510, "Not Extended"}, {511, "Network Authentication Required"},
      // clang-format on
  };
  for (const auto& [code, phrase] : kPhrases) {
    if (code == status) return phrase;
  }
  return std::nullopt;
}

std::string status_with_reason(int status) {
  return std::to_string(status).append(" ").append(reason_phrase(status).value_or("<unknown status code>"));
}

}  // namespace tq_security
