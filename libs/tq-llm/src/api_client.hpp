#pragma once

#include <functional>
#include <memory>

#include "tq_base/json_codec.hpp"
#include "tq_security/http_client.hpp"
#include "tq_types/error.hpp"

namespace tq_llm {

/// The most of a reply's body that is read, and the error when it holds more.
struct BodyLimit {
  std::size_t max_bytes = 0;
  tq_types::TqError too_large;
};

/// One provider's JSON requests. A request that gets no reply, or one that can't be read, fails with the error that
/// the provider's `wording` makes of it.
class ApiClient {
 public:
  using TransportWording = std::function<tq_types::TqError(const tq_security::HttpError&)>;

  static tq_types::TqResult<std::shared_ptr<const ApiClient>> create(std::chrono::milliseconds connect_timeout,
                                                                     std::chrono::milliseconds request_timeout,
                                                                     TransportWording wording);
  ApiClient(tq_security::HttpClient http, TransportWording wording)
      : http_(std::move(http)), wording_(std::move(wording)) {}

  /// A reply of any status is a success.
  tq_types::TqResult<tq_security::HttpResponse> get(tq_base::Url url, std::stop_token stop) const;
  tq_types::TqResult<tq_security::HttpResponse> post(tq_base::Url url, std::vector<tq_security::HttpHeader> headers,
                                                     const tq_base::Json& body, std::stop_token stop) const;

  /// Fails as soon as the body is declared or seen to run past the limit, having held no more of it.
  template <class Record>
  tq_types::TqResult<Record> decode(tq_security::HttpResponse& reply, const BodyLimit& limit) const {
    const auto body = reply.read_body(limit.max_bytes);
    if (!body && body.error().kind == tq_security::HttpError::BodyTooLarge) return std::unexpected(limit.too_large);
    if (!body) return sanitize_transport_error(body.error());
    auto record = tq_base::from_json_text<Record>(*body);
    if (!record) return sanitize_transport_error({tq_security::HttpError::Decode});
    return *std::move(record);
  }

 private:
  tq_types::TqResult<tq_security::HttpResponse> send(tq_security::HttpRequest request, std::stop_token stop) const;
  std::unexpected<tq_types::TqError> sanitize_transport_error(const tq_security::HttpError& error) const;

  tq_security::HttpClient http_;
  TransportWording wording_;
};

}  // namespace tq_llm
