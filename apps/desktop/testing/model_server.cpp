#include "testing/model_server.hpp"

#include "tq_test/check.hpp"
#include "tq_types/identity.hpp"

namespace tq_desktop {

using tq_test::must;

tq_test::WireReply chat_reply(std::string_view text) {
  const Json choice = Json::object({{"message", Json::object({{"content", text}})}});
  return {.body = Json::object({{"choices", Json::array({choice})}}).dump()};
}

void select_model_server(AppState& state, const tq_test::LoopbackServer& server) {
  const tq_types::ProviderConfig::LocalServer backend{tq_types::LocalServerKind::OpenAiCompatible, server.url("/v1"),
                                                      "model"};
  must(state.save_custom_providers({{"test_server", "Test Server", backend}}));
  const auto selection = state.provider_selection.lock();
  selection->fast_llm_provider_id = selection->deep_llm_provider_id = "test_server";
}

std::string add_cloud_connection(AppState& state, tq_types::CloudProviderKind kind, std::string_view endpoint) {
  const std::string name(tq_base::enum_name(kind));
  must(state.key_store->set_secret_in_service(tq_types::kBundleIdentifier, name, "sk-test-key-0123456789"));
  state.byok_metadata.lock()->push_back({.kind = kind, .account = name, .endpoint = std::string(endpoint)});
  must(state.rebuild_router());
  return std::string(kCloudProviderPrefix) + name;
}

}  // namespace tq_desktop
