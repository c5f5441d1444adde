#include "tq_llm/net_policy.hpp"

#include <format>

#include "tq_security/net_guard.hpp"

namespace tq_llm {

using tq_base::Url;
using tq_types::fail;
using tq_types::TqError;

std::string_view api_base_path(const Url& base) { return base.path().substr(0, base.path().find_last_not_of('/') + 1); }

Url join_api_path(const Url& base, std::string_view api_path) {
  const std::string_view base_path = api_base_path(base);
  for (const std::string prefix : {"/v1", "/api"}) {
    if (base_path.ends_with(prefix) && api_path.starts_with(prefix + "/")) api_path.remove_prefix(prefix.size());
  }
  return base.with_path(std::format("{}{}", base_path, api_path));
}

tq_types::TqResult<void> validate_endpoint(const Url& url, EndpointRules rules) {
  TQ_CHECK(tq_security::validate_endpoint_form(url));
  if (is_loopback_url(url)) return {};
  if (rules.air_gapped) return fail(TqError::AirGappedViolation);
  if (rules.require_https_remote && url.scheme() != "https") {
    return fail(TqError::ProviderConfig, "remote cloud endpoints must use HTTPS");
  }
  return {};
}

}  // namespace tq_llm
