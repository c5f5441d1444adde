#include "assemblyai/api_session.hpp"

#include <charconv>
#include <format>

#include "assemblyai/provider_message.hpp"
#include "http_exchange.hpp"
#include "tq_base/unicode.hpp"

namespace tq_stt::assemblyai {
namespace {

using namespace std::chrono_literals;
using tq_security::HttpError;
using tq_security::HttpRequest;
using tq_types::TqError;
using tq_types::TqResult;

constexpr auto kOverallDeadline = 180s;
constexpr auto kRetryBaseDelay = 500ms;
constexpr std::uint64_t kLongestRetryAfterSeconds = 30;
constexpr std::size_t kMaxResponseBytes = 16 << 20;

/// Only a number of seconds counts; a date does not.
std::chrono::seconds retry_after_of(const tq_security::HttpResponse& response) {
  std::string_view text = response.header("Retry-After").value_or("");
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t seconds = 0;
  if (std::from_chars(text.begin(), text.end(), seconds).ptr != text.end()) return 0s;
  return std::chrono::seconds(std::min(seconds, kLongestRetryAfterSeconds));
}

}  // namespace

tq_base::Url api_url(const tq_base::Url& endpoint, std::string_view suffix) {
  std::string path(endpoint.path());
  while (path.ends_with('/')) path.pop_back();
  if (!path.ends_with("/v2")) path += "/v2";
  return endpoint.with_path(path.append(suffix)).without_query().without_fragment();
}

ApiSession::ApiSession(const cloud::CloudClientBase& base, std::string_view key, tq_base::Clock& clock,
                       std::stop_token stop)
    : base_(base), key_(key), clock_(clock), stop_(std::move(stop)), start_(clock.instant()) {}

TqResult<HttpRequest> ApiSession::wire_request(const ApiRequest& request) const {
  TQ_CHECK(base_.ensure_outbound_allowed(stop_));
  TQ_TRY(auto authorization, net::authorization_header(tq_base::trim(key_)));
  HttpRequest wire{.method = request.method,
                   .url = api_url(base_.config.endpoint, request.path),
                   .headers = {std::move(authorization)},
                   .body = std::string(request.body),
                   .deadline = tq_base::system_clock().instant() + time_left()};
  if (!request.content_type.empty()) wire.headers.emplace_back("Content-Type", request.content_type);
  return wire;
}

tq_base::Result<ApiReply, FailedRequest> ApiSession::send_once(const ApiRequest& request) const {
  auto wire = wire_request(request);
  if (!wire) return std::unexpected(FailedRequest{wire.error()});

  auto response = base_.http->send(std::move(*wire), stop_);
  if (!response) {
    const HttpError& error = response.error();
    const bool harmless = request.method != tq_security::HttpMethod::Post;
    return std::unexpected(
        FailedRequest{.error = transport_error(error, request.stage),
                      .may_repeat = error.is_connect() || (harmless && error.kind == HttpError::Timeout)});
  }
  auto body = response->read_body(kMaxResponseBytes);
  if (!body) return std::unexpected(FailedRequest{transport_error(body.error(), request.stage)});
  return ApiReply{response->status(), std::move(*body), retry_after_of(*response)};
}

TqResult<std::string> ApiSession::send_with_retries(const ApiRequest& request) const {
  for (int retries = 0;; ++retries) {
    auto reply = send_once(request);
    if (reply && reply->is_success()) return std::move(reply->body);

    const bool may_repeat = reply ? reply->status == kTooManyRequests : reply.error().may_repeat;
    if (!may_repeat || retries == kMaxRetries) {
      return reply ? http_failure(request.stage, *reply) : std::unexpected(reply.error().error);
    }
    const std::chrono::milliseconds asked_for = reply ? reply->retry_after : 0s;
    TQ_CHECK(pause(std::max(kRetryBaseDelay * (1 << retries), asked_for), request.stage));
  }
}

TqResult<void> ApiSession::pause(std::chrono::nanoseconds wait, std::string_view stage,
                                 std::optional<std::string_view> last_status) const {
  if (!clock_.sleep_for(std::min(wait, time_left()), stop_)) {
    return std::unexpected(net::cancelled_error(base_.config.provider_id));
  }
  if (time_left() == 0s) return std::unexpected(timeout_error(stage, last_status));
  return {};
}

std::unexpected<TqError> ApiSession::failure(std::string_view what) const {
  return std::unexpected(net::provider_error(base_.config.provider_id, what));
}

std::unexpected<TqError> ApiSession::http_failure(std::string_view stage, const ApiReply& reply) const {
  return failure(describe_http_failure(reply.status, stage, reply.body, key_));
}

TqError ApiSession::transport_error(const HttpError& error, std::string_view stage) const {
  if (error.kind == HttpError::DeadlinePassed) return timeout_error(stage, std::nullopt);
  if (error.kind == HttpError::BodyTooLarge) {
    return failure(std::format("returned a response larger than {} bytes", kMaxResponseBytes)).error();
  }
  return net::sanitize_transport_error(base_.config.provider_id, error);
}

TqError ApiSession::timeout_error(std::string_view stage, std::optional<std::string_view> last_status) const {
  const std::uint64_t seconds = std::max<std::uint64_t>(elapsed_ms() / 1000, 1);
  const std::string status = last_status ? std::format(" (last status: {})", *last_status) : "";
  return failure(std::format("timed out after {} s during {}{}", seconds, stage, status)).error();
}

std::chrono::nanoseconds ApiSession::time_left() const {
  return std::max<std::chrono::nanoseconds>(start_ + kOverallDeadline - clock_.instant(), 0s);
}

}  // namespace tq_stt::assemblyai
