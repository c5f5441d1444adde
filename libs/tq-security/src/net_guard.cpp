#include "tq_security/net_guard.hpp"

#include <format>

namespace tq_security {

using tq_types::fail;
using tq_types::TqError;

bool is_loopback_host(const tq_base::Url& url) {
  const std::string_view host = url.host();
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

tq_types::TqResult<void> validate_endpoint_form(const tq_base::Url& url) {
  if (url.scheme() != "http" && url.scheme() != "https") {
    return fail(TqError::ProviderConfig,
                std::format("unsupported URL scheme '{}'; only http/https are allowed", url.scheme()));
  }
  if (url.host().empty()) return fail(TqError::ProviderConfig, "endpoint URL must include a host");
  if (url.has_credentials()) return fail(TqError::ProviderConfig, "endpoint URL must not contain embedded credentials");
  return {};
}

tq_types::TqResult<void> validate_parsed_outbound_url(const tq_base::Url& url, bool air_gapped, bool cloud_allowed) {
  const std::string scheme(url.scheme());
  if (scheme != "http" && scheme != "https") {
    return fail(TqError::ProviderConfig, "unsupported URL scheme '" + scheme + "'; only http/https allowed");
  }
  if (url.host().empty()) return fail(TqError::ProviderConfig, "endpoint URL is missing a host");
  if (is_loopback_host(url)) return {};
  if (air_gapped) return fail(TqError::AirGappedViolation);
  if (!cloud_allowed) {
    return fail(TqError::ProviderConfig, "outbound non-loopback cloud request rejected: cloud access is disabled");
  }
  if (scheme != "https") return fail(TqError::ProviderConfig, "non-loopback cloud endpoints must use https://");
  return {};
}

}  // namespace tq_security
