#include "tq_security/http_client.hpp"

#include <charconv>

#include "http/http_transfer.hpp"
#include "http/redirect.hpp"

namespace tq_security {
namespace {

constexpr int kMaxRedirects = 9;

std::unexpected<HttpError> too_large(std::size_t max_bytes) {
  return http_failure(HttpError::BodyTooLarge, "the reply is larger than " + std::to_string(max_bytes) + " bytes");
}

}  // namespace

HttpResponse::HttpResponse(std::unique_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const { return transfer_->status(); }

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  return find_header(transfer_->headers(), name);
}

std::optional<std::uint64_t> HttpResponse::content_length() const {
  const auto digits = header("Content-Length");
  if (!digits || header("Transfer-Encoding")) return std::nullopt;
  std::uint64_t length = 0;
  if (std::from_chars(digits->begin(), digits->end(), length).ec != std::errc()) return std::nullopt;
  return length;
}

HttpResult<std::string_view> HttpResponse::next_chunk() { return transfer_->next_chunk(); }

HttpResult<std::string> HttpResponse::read_body(std::size_t max_bytes) {
  if (content_length().value_or(0) > max_bytes) return too_large(max_bytes);
  std::string body;
  while (true) {
    TQ_TRY(const std::string_view chunk, next_chunk());
    if (chunk.empty()) return body;
    if (chunk.size() > max_bytes - body.size()) return too_large(max_bytes);
    body += chunk;
  }
}

HttpResult<std::string> HttpResponse::read_body_start(std::size_t max_bytes) {
  std::string body;
  while (body.size() < max_bytes) {
    TQ_TRY(const std::string_view chunk, next_chunk());
    if (chunk.empty()) break;
    body += chunk.substr(0, max_bytes - body.size());
  }
  return body;
}

HttpResult<HttpResponse> HttpClient::send(HttpRequest request, std::stop_token stop) const {
  const PqcHttpClientOptions& options = state_->options;
  const HttpTransfer::Limits limits{
      .timeout_at = options.timeout ? std::chrono::steady_clock::now() + *options.timeout : tq_base::Instant::max(),
      .stop = std::move(stop)};
  auto current = std::make_shared<const HttpRequest>(std::move(request));
  for (int redirects = 0;; ++redirects) {
    TQ_TRY(auto transfer, HttpTransfer::open(state_, current, limits));
    if (!options.follow_redirects || redirects == kMaxRedirects) return HttpResponse(std::move(transfer));
    TQ_TRY(auto next, redirected_request(*current, transfer->status(), transfer->headers()));
    if (!next) return HttpResponse(std::move(transfer));
    current = std::make_shared<const HttpRequest>(std::move(*next));
  }
}

HttpResult<HttpClient> build_pqc_http_client(const PqcHttpClientOptions& options) {
  if (options.user_agent && !is_valid_header_value(*options.user_agent)) {
    return http_failure(HttpError::Invalid, "the user agent is not a valid header value");
  }
  auto state = std::make_shared<HttpClientState>();
  state->options = options;
  if (options.trusted_roots_pem) {
    state->own_roots = parse_roots(*options.trusted_roots_pem);
    if (!state->own_roots) return http_failure(HttpError::Invalid, "the trusted roots hold no certificate");
  }
  return HttpClient(std::move(state));
}

HttpResult<HttpClient> build_provider_http_client(std::chrono::milliseconds connect_timeout,
                                                  std::chrono::milliseconds request_timeout) {
  return build_pqc_http_client({.connect_timeout = connect_timeout,
                                .timeout = request_timeout,
                                .user_agent = "Tarnwick/0.1",
                                .follow_redirects = false,
                                .no_proxy = true});
}

}  // namespace tq_security
