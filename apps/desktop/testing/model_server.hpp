#pragma once

#include "state/app_state.hpp"
#include "tq_test/loopback_server.hpp"

namespace tq_desktop {

/// What an OpenAI-style server answers.
tq_test::WireReply chat_reply(std::string_view text);

/// Makes the server the fast and the deep model, as the local server "test_server".
void select_model_server(AppState& state, const tq_test::LoopbackServer& server);

/// Stores a connection with the key "sk-test-key-0123456789", and gives its provider's id.
std::string add_cloud_connection(AppState& state, tq_types::CloudProviderKind kind, std::string_view endpoint);

}  // namespace tq_desktop
