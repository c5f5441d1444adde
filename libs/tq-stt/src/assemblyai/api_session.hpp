#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "tq_security/http_client.hpp"
#include "tq_stt/cloud.hpp"

namespace tq_stt::assemblyai {

inline constexpr int kTooManyRequests = 429;
/// Of one request, and of status checks in a row.
inline constexpr int kMaxRetries = 2;

/// Under the endpoint's "/v2", without its query.
tq_base::Url api_url(const tq_base::Url& endpoint, std::string_view suffix);

struct ApiRequest {
  tq_security::HttpMethod method{};
  std::string path;
  /// What error texts call this step.
  std::string_view stage;
  /// Empty for a request without a body.
  std::string_view content_type;
  std::string_view body;
};

struct ApiReply {
  int status = 0;
  std::string body;
  /// At most 30 s; 0 when the service names no delay.
  std::chrono::seconds retry_after{};

  bool is_success() const { return status / 100 == 2; }
};

struct FailedRequest {
  tq_types::TqError error;
  bool may_repeat = false;
};

/// The requests and waits of one transcription, which all end by one deadline. It begins when it is constructed.
class ApiSession {
 public:
  ApiSession(const cloud::CloudClientBase& base, std::string_view key, tq_base::Clock& clock, std::stop_token stop);

  /// Any status is a reply.
  tq_base::Result<ApiReply, FailedRequest> send_once(const ApiRequest& request) const;
  /// For a POST, which is repeated only when the service cannot have acted on it. Gives the body of a 2xx reply.
  tq_types::TqResult<std::string> send_with_retries(const ApiRequest& request) const;

  tq_types::TqResult<void> pause(std::chrono::nanoseconds wait, std::string_view stage,
                                 std::optional<std::string_view> last_status = {}) const;

  std::uint64_t elapsed_ms() const { return clock_.elapsed_ms_since(start_); }

  /// "STT provider 'id' " and then `what`.
  std::unexpected<tq_types::TqError> failure(std::string_view what) const;
  std::unexpected<tq_types::TqError> http_failure(std::string_view stage, const ApiReply& reply) const;

 private:
  tq_types::TqResult<tq_security::HttpRequest> wire_request(const ApiRequest& request) const;
  tq_types::TqError transport_error(const tq_security::HttpError& error, std::string_view stage) const;
  tq_types::TqError timeout_error(std::string_view stage, std::optional<std::string_view> last_status) const;
  std::chrono::nanoseconds time_left() const;

  const cloud::CloudClientBase& base_;
  std::string_view key_;
  tq_base::Clock& clock_;
  std::stop_token stop_;
  tq_base::Instant start_;
};

}  // namespace tq_stt::assemblyai
