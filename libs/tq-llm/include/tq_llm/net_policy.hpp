#pragma once

#include <string_view>

#include "tq_base/url.hpp"
#include "tq_types/error.hpp"

// The rules that every HTTP provider applies to its endpoint.
namespace tq_llm {

/// The path without its trailing slashes.
std::string_view api_base_path(const tq_base::Url& base);

/// Appends to the base's path, without doubling a "/v1" or "/api" that the base already ends in.
tq_base::Url join_api_path(const tq_base::Url& base, std::string_view api_path);

using tq_base::is_loopback_url;

struct EndpointRules {
  bool air_gapped = false;
  bool require_https_remote = false;
};

/// Whatever the rules, the URL must be http or https, with a host and without credentials.
tq_types::TqResult<void> validate_endpoint(const tq_base::Url& url, EndpointRules rules = {});

}  // namespace tq_llm
