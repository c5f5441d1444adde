#include "tq_types/providers.hpp"

namespace tq_types {

bool ProviderConfig::requires_external_network() const {
  if (const auto* server = as<LocalServer>()) {
    const std::string_view host = server->endpoint.host();
    return host != "localhost" && host != "127.0.0.1" && host != "[::1]";
  }
  if (const auto* client = as<McpClient>()) return client->is_remote;
  return as<ByokCloud>() != nullptr;
}

}  // namespace tq_types
