#include "http/redirect.hpp"

#include "tq_base/ascii.hpp"
#include "tq_security/net_guard.hpp"

namespace tq_security {
namespace {

using tq_base::Url;

bool is_redirect(int status) { return (status >= 301 && status <= 303) || status == 307 || status == 308; }

bool is_same_origin(const Url& a, const Url& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

bool is_named(const HttpHeader& header, std::string_view name) {
  return tq_base::ascii::equals_ignoring_case(header.name(), name);
}

bool is_credential(const HttpHeader& header) {
  return header.is_sensitive() || is_named(header, "Authorization") || is_named(header, "Cookie");
}

std::unexpected<HttpError> refusal(const char* why) { return std::unexpected(HttpError{HttpError::Redirect, why}); }

}  // namespace

HttpResult<std::optional<HttpRequest>> redirected_request(const HttpRequest& request, int status,
                                                          std::span<const HttpHeader> reply_headers) {
  const auto location = find_header(reply_headers, "Location");
  const auto target = is_redirect(status) && location ? request.url.resolve(*location) : std::nullopt;
  if (!target) return std::nullopt;
  if (target->scheme() != "https") {
    if (request.url.scheme() == "https" && !is_loopback_host(*target)) {
      return refusal("refusing HTTPS-to-HTTP redirect downgrade");
    }
    if (target->scheme() != "http") return refusal("refusing a redirect to a URL that is not HTTP");
  }

  HttpRequest next = request;
  next.url = *target;
  if (!is_same_origin(request.url, *target)) std::erase_if(next.headers, is_credential);
  if (status == 303 || (status <= 302 && request.method == HttpMethod::Post)) {
    next.method = HttpMethod::Get;
    next.body.clear();
    std::erase_if(next.headers, [](const HttpHeader& header) { return is_named(header, "Content-Type"); });
  }
  return next;
}

}  // namespace tq_security
