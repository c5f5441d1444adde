#include "api_client.hpp"

#include <format>

namespace tq_llm {

using tq_security::HttpResponse;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

TqResult<std::shared_ptr<const ApiClient>> ApiClient::create(std::chrono::milliseconds connect_timeout,
                                                             std::chrono::milliseconds request_timeout,
                                                             TransportWording wording) {
  auto http = tq_security::build_provider_http_client(connect_timeout, request_timeout);
  if (!http) return fail(TqError::ProviderConfig, "failed to construct HTTP client: " + http.error().to_string());
  return std::make_shared<const ApiClient>(*std::move(http), std::move(wording));
}

TqResult<HttpResponse> ApiClient::get(tq_base::Url url, std::stop_token stop) const {
  return send({.method = tq_security::HttpMethod::Get, .url = std::move(url)}, std::move(stop));
}

TqResult<HttpResponse> ApiClient::post(tq_base::Url url, std::vector<tq_security::HttpHeader> headers,
                                       const tq_base::Json& body, std::stop_token stop) const {
  headers.emplace_back("content-type", "application/json");
  return send({.method = tq_security::HttpMethod::Post,
               .url = std::move(url),
               .headers = std::move(headers),
               .body = body.dump()},
              std::move(stop));
}

TqResult<HttpResponse> ApiClient::send(tq_security::HttpRequest request, std::stop_token stop) const {
  auto reply = http_.send(std::move(request), std::move(stop));
  if (!reply) return sanitize_transport_error(reply.error());
  return *std::move(reply);
}

std::unexpected<TqError> ApiClient::sanitize_transport_error(const tq_security::HttpError& error) const {
  return std::unexpected(wording_(error));
}

}  // namespace tq_llm
