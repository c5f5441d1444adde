#pragma once

#include "api_client.hpp"
#include "tq_llm/byok_cloud.hpp"

namespace tq_llm {

/// What one family of cloud APIs puts on the wire, and how its reply is read.
struct WireFamily {
  /// As messages name it.
  std::string_view name;
  tq_base::Url (*url)(const ByokCloudConfig& config);
  tq_base::Json (*body)(const ByokCloudConfig& config, std::string_view system_prompt, std::string_view user_prompt);
  /// Empty when the reply holds no text, which the provider refuses.
  tq_types::TqResult<std::string> (*reply_text)(const ApiClient& client, tq_security::HttpResponse& reply,
                                                const BodyLimit& limit);
};

const WireFamily& wire_family(ByokDialect dialect);

/// The privacy headers and the credential. Uses the key up, so that it lives on only in its header.
tq_types::TqResult<std::vector<tq_security::HttpHeader>> request_headers(const ByokCloudConfig& config,
                                                                         tq_types::EphemeralSecret key);

}  // namespace tq_llm
