#pragma once

#include "tq_base/url.hpp"
#include "tq_types/error.hpp"

namespace tq_security {

/// Exactly "localhost", "127.0.0.1" and "[::1]".
bool is_loopback_host(const tq_base::Url& url);

/// What a provider's endpoint must be, whatever else its rules say: http or https, with a host and without
/// credentials.
tq_types::TqResult<void> validate_endpoint_form(const tq_base::Url& url);

/// Loopback always passes. Any other host needs Hollin Mode off, cloud access and HTTPS. Resolves no name.
tq_types::TqResult<void> validate_parsed_outbound_url(const tq_base::Url& url, bool air_gapped, bool cloud_allowed);

}  // namespace tq_security
