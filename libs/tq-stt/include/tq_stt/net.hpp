#pragma once

#include <string_view>

#include "tq_base/url.hpp"
#include "tq_types/error.hpp"

/// Where speech may be sent.
namespace tq_stt::net {

struct EndpointRules {
  /// Hollin Mode: only a server on this machine is allowed, and no cloud service even there.
  bool air_gapped = false;
  bool cloud_service = false;
  bool require_https_remote = false;
};

/// Whatever the rules, the URL must be http or https, with a host and without credentials.
tq_types::TqResult<void> validate_endpoint(const tq_base::Url& url, EndpointRules rules);

using tq_base::is_loopback_url;

/// Appends to the base's path, without repeating a "/v1" that both have. The query stays.
tq_base::Url join_api_path(const tq_base::Url& base, std::string_view suffix);

}  // namespace tq_stt::net
