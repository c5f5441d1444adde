#include "tq_stt/net.hpp"

#include "tq_security/net_guard.hpp"

namespace tq_stt::net {

using tq_base::Url;
using tq_types::fail;
using tq_types::TqError;

tq_types::TqResult<void> validate_endpoint(const Url& url, EndpointRules rules) {
  TQ_CHECK(tq_security::validate_endpoint_form(url));
  const bool remote = !is_loopback_url(url);
  if (rules.air_gapped && (rules.cloud_service || remote)) return fail(TqError::AirGappedViolation);
  if (rules.require_https_remote && remote && url.scheme() != "https") {
    return fail(TqError::ProviderConfig, "remote cloud STT endpoints must use HTTPS");
  }
  return {};
}

Url join_api_path(const Url& base, std::string_view suffix) {
  std::string_view path = base.path();
  while (path.ends_with('/')) path.remove_suffix(1);
  if (path.ends_with("/v1") && suffix.starts_with("/v1/")) suffix.remove_prefix(3);
  return base.with_path(std::string(path).append(suffix));
}

}  // namespace tq_stt::net
